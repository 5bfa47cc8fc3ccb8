#pragma once

#include "Checked.h"

#include <ctime>
#include <filesystem>
#include <string>

namespace vpn::vpnd {

/// The IPsec server's certificates, all in one root-owned folder: the suite's own
/// certificate authority ("ca.pem", its key "ca.key" root's alone) and the server's
/// certificate ("server.pem", key "server.key") that names the server name clients
/// dial, in its subject alternative name, with the server-authentication and IKE
/// usages clients ask for. Lifetimes and renewal are ours, not the administrator's.
class ServerCertificates
{
public:
    explicit ServerCertificates(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    /// Makes the authority when it is missing, and issues the server certificate
    /// when it is missing, names another server, or ends within the renewal time.
    /// Says what it did ("" when nothing was needed), or why it could not.
    Checked<std::string> ensure(const std::string &serverName, std::time_t now) const;

    /// The server certificate's name, and its end, as it stands ("" / 0 when none).
    std::string serverNameInCertificate() const;
    std::time_t serverCertificateEnd() const;

    /// One of its files' text, read without following a link ("" when unreadable).
    std::string read(const std::filesystem::path &file) const;

    std::filesystem::path caCertificate() const { return m_folder / "ca.pem"; }
    std::filesystem::path caKey() const { return m_folder / "ca.key"; }
    std::filesystem::path serverCertificate() const { return m_folder / "server.pem"; }
    std::filesystem::path serverKey() const { return m_folder / "server.key"; }

    /// How long an issued server certificate lasts, and how early it is renewed.
    static constexpr int kServerDays = 825;
    static constexpr int kRenewDays = 60;
    static constexpr int kAuthorityYears = 10;

private:
    std::filesystem::path m_folder;
};

} // namespace vpn::vpnd
