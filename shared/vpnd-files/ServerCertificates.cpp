/*
 * Keeps a private certificate authority, and a server certificate signed by it, in the
 * certificates' folder. ensure remakes the authority when its certificate or key cannot be read.
 * It issues a new server key and certificate when the authority was just made, or when the
 * existing server certificate has no readable key, names another server, or ends within
 * kRenewDays. It returns an empty string when nothing changed. Files are read and written through
 * FolderHandle relative to the folder, PEM text passes through memory BIOs, and each OpenSSL
 * object is held by a unique_ptr with its matching free function.
 */
#include "ServerCertificates.h"

#include "FolderHandle.h"
#include "Ipv4Address.h"
#include "ServerSettings.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>

namespace vpn::vpnd {

namespace {

template <typename T, void (*Free)(T *)> struct Deleter
{
    void operator()(T *p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

constexpr std::size_t kMaxPem = 64 * 1024;

// Read without following a link, relative to a folder no other account may change.
std::string readText(const std::filesystem::path &path)
{
    const auto folder = FolderHandle::openTrusted(path.parent_path().string(), std::nullopt);
    // Any failure, of the folder or of the file, ends as an empty string, which the PEM readers
    // below turn into a null key or certificate.
    const auto text = folder ? folder->readFile(path.filename().string(), kMaxPem) : std::nullopt;
    return text.value_or(std::string());
}

Certificate readCertificate(const std::filesystem::path &path)
{
    const std::string text = readText(path);
    // The memory BIO reads the string's bytes in place, so `text` must outlive `bio`, which it
    // does within this function.
    Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    return Certificate(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

Key readKey(const std::filesystem::path &path)
{
    const std::string text = readText(path);
    Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    return Key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// Runs a PEM writer on a memory BIO and copies out what it wrote. A failed writer gives an empty
// string, which ensure's write lambda treats as a failed write.
std::string pemText(const std::function<int(BIO *)> &write)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1)
        return {};
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The data pointer belongs to the BIO, so it is copied into the string before `bio` frees it
    // at the end of the scope.
    return std::string(data, static_cast<std::size_t>(size));
}

std::string keyPem(EVP_PKEY *key)
{
    return pemText([key](BIO *bio) {
        return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    });
}

std::string certificatePem(X509 *certificate)
{
    return pemText([certificate](BIO *bio) { return PEM_write_bio_X509(bio, certificate); });
}

bool addExtension(X509 *certificate, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for `subject` with `key`, signed by the issuer (itself when null).
Certificate issue(const std::string &commonName, EVP_PKEY *key, X509 *issuer, EVP_PKEY *issuerKey,
                  std::time_t now, long seconds)
{
    Certificate certificate(X509_new());
    if (!certificate)
        return nullptr;
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the 16 random bytes a positive DER integer.
    serial[0] &= 0x7f; // a positive number
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    // Valid from an hour before now, so a client whose clock is up to an hour behind still accepts
    // it, until now plus `seconds`.
    X509_time_adj_ex(X509_getm_notBefore(certificate.get()), 0, -3600, &now);
    X509_time_adj_ex(X509_getm_notAfter(certificate.get()), 0, seconds, &now);
    X509_NAME *name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(commonName.c_str()), -1, -1,
                               0);
    X509_set_issuer_name(certificate.get(), issuer ? X509_get_subject_name(issuer)
                                                   : X509_get_subject_name(certificate.get()));
    X509_set_pubkey(certificate.get(), key);
    // With no issuer the certificate is self-issued: it takes its own subject as issuer name and
    // its own key identifiers, and it is signed with its own key.
    X509 *signer = issuer ? issuer : certificate.get();
    if (!addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash") ||
        !addExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid:always"))
        return nullptr;
    // The certificate is signed here, so any extension a caller adds afterwards needs another
    // X509_sign, as ensure does.
    if (X509_sign(certificate.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0)
        return nullptr;
    return certificate;
}

std::string subjectAlternativeName(const std::string &serverName)
{
    return (Ipv4Address::parse(serverName) ? "IP:" : "DNS:") + serverName;
}

} // namespace

std::string ServerCertificates::read(const std::filesystem::path &file) const
{
    return readText(file);
}

std::string ServerCertificates::serverNameInCertificate() const
{
    Certificate certificate = readCertificate(serverCertificate());
    if (!certificate)
        return {};
    // Returns the first common name, cut to 255 bytes, or an empty string when the certificate
    // cannot be read.
    char name[256] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(certificate.get()), NID_commonName, name,
                              sizeof name);
    return name;
}

std::time_t ServerCertificates::serverCertificateEnd() const
{
    Certificate certificate = readCertificate(serverCertificate());
    if (!certificate)
        return 0;
    // ASN1_TIME_to_tm fills the fields in UTC, so timegm rather than mktime turns them into a
    // time_t. A result of 0 makes ensure's renewal check fail, and the certificate is issued
    // again.
    tm end{};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(certificate.get()), &end) != 1)
        return 0;
    return timegm(&end);
}

Checked<std::string> ServerCertificates::ensure(const std::string &serverName,
                                                std::time_t now) const
{
    using Result = Checked<std::string>;
    if (!isServerName(serverName))
        return Result::failure("the server name '" + serverName +
                               "' is not a DNS name or an IPv4 address");
    std::string why;
    // Made when missing; root's, and no one else may write in it.
    const auto folder = FolderHandle::openTrusted(m_folder.string(), mode_t(0755), &why);
    if (!folder)
        return Result::failure("cannot open the certificates' folder: " + why);
    // An empty PEM text, from a failed keyPem or certificatePem, counts as a failed write.
    const auto write = [&](const std::filesystem::path &file, const std::string &text,
                           mode_t mode) {
        return !text.empty() && folder->writeFile(file.filename().string(), text, mode);
    };
    std::string done;

    Certificate authority = readCertificate(caCertificate());
    Key authorityKey = readKey(caKey());
    // A missing or unreadable certificate or key remakes both, since neither is of use without the
    // other.
    if (!authority || !authorityKey) {
        authorityKey.reset(EVP_RSA_gen(3072));
        if (!authorityKey)
            return Result::failure("cannot make the certificate authority's key");
        authority = issue("VPN server authority " + serverName, authorityKey.get(), nullptr,
                          nullptr, now, long(kAuthorityYears) * 365 * 86400);
        // issue already signed the authority. Adding the CA extensions changes its contents, so it
        // is signed again.
        if (!authority ||
            !addExtension(authority.get(), authority.get(), NID_basic_constraints,
                          "critical,CA:TRUE") ||
            !addExtension(authority.get(), authority.get(), NID_key_usage,
                          "critical,keyCertSign,cRLSign") ||
            X509_sign(authority.get(), authorityKey.get(), EVP_sha256()) == 0)
            return Result::failure("cannot make the certificate authority");
        // The key first, root's alone: a certificate without its key is remade.
        if (!write(caKey(), keyPem(authorityKey.get()), 0600) ||
            !write(caCertificate(), certificatePem(authority.get()), 0644))
            return Result::failure("cannot write the certificate authority into " +
                                   m_folder.string());
        done = "made the certificate authority; ";
        // The old server certificate was signed by the replaced authority. Removing it, and the
        // now non-empty `done`, both make the code below issue a new one.
        folder->removeFile(serverCertificate().filename().string()); // issued by another one
    }

    // The server certificate is current when its key reads, its common name is the server name,
    // and it ends more than kRenewDays days after now.
    const bool current = readKey(serverKey()) && serverNameInCertificate() == serverName &&
                         serverCertificateEnd() > now + long(kRenewDays) * 86400;
    // Nothing was made, and the empty string tells the caller so.
    if (current && done.empty())
        return std::string();

    Key key(EVP_RSA_gen(2048));
    if (!key)
        return Result::failure("cannot make the server's key");
    // The new certificate lasts kServerDays days from now, and its issuer is the authority read or
    // made above.
    Certificate certificate = issue(serverName, key.get(), authority.get(), authorityKey.get(), now,
                                    long(kServerDays) * 86400);
    // CA:FALSE and the key usages limit it to a server certificate. The extensions are added after
    // issue() signed it, so the final X509_sign with the authority's key is required.
    if (!certificate ||
        !addExtension(certificate.get(), authority.get(), NID_basic_constraints, "CA:FALSE") ||
        !addExtension(certificate.get(), authority.get(), NID_key_usage,
                      "critical,digitalSignature,keyEncipherment") ||
        // Windows asks for server authentication; Apple's older clients for the IKE usage.
        !addExtension(certificate.get(), authority.get(), NID_ext_key_usage,
                      "serverAuth,1.3.6.1.5.5.8.2.2") ||
        !addExtension(certificate.get(), authority.get(), NID_subject_alt_name,
                      subjectAlternativeName(serverName).c_str()) ||
        X509_sign(certificate.get(), authorityKey.get(), EVP_sha256()) == 0)
        return Result::failure("cannot issue the server certificate for " + serverName);
    // The key is written before the certificate, as it is for the authority.
    if (!write(serverKey(), keyPem(key.get()), 0600) ||
        !write(serverCertificate(), certificatePem(certificate.get()), 0644))
        return Result::failure("cannot write the server certificate into " + m_folder.string());
    // For example, "made the certificate authority; issued the server certificate for gateway"
    // when both were made.
    return done + "issued the server certificate for " + serverName;
}

} // namespace vpn::vpnd
