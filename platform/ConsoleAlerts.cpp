#include "ConsoleAlerts.h"

namespace vpn {

void ConsoleAlerts::print(const std::string &message, const std::string &details)
{
    m_out << message << '\n';
    if (!details.empty())
        m_out << details << '\n';
    m_out.flush();
}

void ConsoleAlerts::alertError(const std::string &message, const std::string &details)
{
    ++m_errors;
    print(message, details);
}

void ConsoleAlerts::alertSuccess(const std::string &message, const std::string &details)
{
    print(message, details);
}

bool ConsoleAlerts::confirm(const std::string &message, const std::string &details,
                            const std::string &)
{
    print(message, details);
    return false;
}

} // namespace vpn
