#pragma once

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

/// How the outgoing mail server is reached.
enum class SmtpSecurity {
    None,     ///< plain SMTP
    StartTls, ///< plain SMTP upgraded to TLS before anything else; refused without it
    Tls,      ///< TLS from the first byte (SMTPS)
};

/// The outgoing mail server. An empty user name means no login.
struct SmtpServer
{
    std::string host;
    int port = 25;
    SmtpSecurity security = SmtpSecurity::None;
    std::string user;
    std::string password;
    long timeoutSeconds = 30;
};

/// "none", "starttls", "tls" and back; unknown text reads as None.
std::string smtpSecurityName(SmtpSecurity security);
SmtpSecurity smtpSecurityFromName(const std::string &name);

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
