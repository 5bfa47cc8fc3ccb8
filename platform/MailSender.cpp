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

SmtpSecurity smtpSecurityFromName(const std::string &name)
{
    if (name == "starttls")
        return SmtpSecurity::StartTls;
    if (name == "tls")
        return SmtpSecurity::Tls;
    return SmtpSecurity::None;
}

} // namespace vpn
