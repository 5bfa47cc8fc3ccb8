/*
 * Maps each SmtpSecurity value to its setting name and back, and words the refusal of an unknown
 * name. The reverse lookup asks smtpSecurityName for all three values, so the two directions
 * cannot disagree.
 */
#include "MailSender.h"

namespace vpn {

std::string smtpSecurityName(SmtpSecurity security)
{
    switch (security) {
    case SmtpSecurity::StartTls:
        return "starttls";
    case SmtpSecurity::Tls:
        return "tls";
    case SmtpSecurity::None:
        break;
    }
    return "none";
}

std::optional<SmtpSecurity> smtpSecurityFromName(const std::string &name)
{
    for (const SmtpSecurity security :
         {SmtpSecurity::None, SmtpSecurity::StartTls, SmtpSecurity::Tls}) {
        if (name == smtpSecurityName(security))
            return security;
    }
    return std::nullopt;
}

std::string smtpSecurityProblem(const std::string &name)
{
    if (smtpSecurityFromName(name))
        return {};
    std::string shown;
    for (const char c : name)
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return "the mail security \"" + shown + "\" is not one of none, starttls, tls";
}

} // namespace vpn
