#pragma once

#include <optional>
#include <string>

namespace vpn {

/// A short plain-text mail to one recipient.
struct MailMessage
{
    std::string subject;
    std::string content;
    std::string sender;
    std::string recipient;
};

/// How the outgoing mail server is reached. A password never crosses the network
/// unencrypted: with None no login is made.
enum class SmtpSecurity {
    None,     ///< plain SMTP, only for a server that takes mail without a login
    StartTls, ///< plain SMTP upgraded to TLS before anything else; refused without it
    Tls,      ///< TLS from the first byte (SMTPS)
};

/// The outgoing mail server. An empty user name means no login.
struct SmtpServer
{
    std::string host;
    int port = 25;
    SmtpSecurity security = SmtpSecurity::StartTls;
    std::string user;
    std::string password;
    /// Certificates of the authorities the server's certificate is checked against;
    /// empty: the system's.
    std::string caFile;
    long timeoutSeconds = 30;
};

/// "none", "starttls", "tls" and back. Nothing for any other text: an unknown
/// security is a mistake to report, never a quiet fall-back to plain SMTP.
std::string smtpSecurityName(SmtpSecurity security);
std::optional<SmtpSecurity> smtpSecurityFromName(const std::string &name);
/// Why `name` is no security, in words; "" for a known one.
std::string smtpSecurityProblem(const std::string &name);

/// What became of a mail.
struct MailResult
{
    bool sent = false;
    std::string error; ///< why it was not sent, in words
};

/// Hands mails to a mail system, which sends them without asking the user.
class MailSender
{
public:
    virtual ~MailSender() = default;
    virtual MailResult send(const MailMessage &message, const SmtpServer &server) = 0;
};

/// Sends over SMTP with libcurl.
class SmtpMailSender : public MailSender
{
public:
    MailResult send(const MailMessage &message, const SmtpServer &server) override;

    /// The message as it goes over the wire: headers and a body with CRLF line ends.
    /// Empty when a header value would hold a line break (it could forge headers).
    static std::string composeMessage(const MailMessage &message);
};

} // namespace vpn
