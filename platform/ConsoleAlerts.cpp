#include "ConsoleAlerts.h"

#include "DisplayText.h"

namespace vpn {

void ConsoleAlerts::print(const std::string &message, const std::string &details)
{
    // Messages name values from outside (accounts, files, decrypted configurations):
    // nothing in them may act on the terminal.
    m_out << vpn::safeLinesForTerminal(message) << '\n';
    if (!details.empty())
        m_out << vpn::safeLinesForTerminal(details) << '\n';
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
