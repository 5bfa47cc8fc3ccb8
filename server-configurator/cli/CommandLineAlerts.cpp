/*
 * Answers the window's questions without asking: yes under --force, otherwise no, with each
 * refusal counted in m_declined. Success messages can be sent to a separate stream with their
 * leading blank lines removed.
 */
#include "CommandLineAlerts.h"

#include "DisplayText.h"

namespace tarnwick {

bool CommandLineAlerts::confirm(const std::string &message, const std::string &details,
                                const std::string &acceptLabel)
{
    if (m_force) {
        print(message, "Answered \"" + acceptLabel + "\" (--force).");
        return true;
    }
    // Each refusal counts towards failures(), so the command ends as a failure.
    ++m_declined;
    print(message,
          details + "\nNothing was changed. Add --force to answer \"" + acceptLabel + "\".");
    return false;
}

void CommandLineAlerts::alertSuccess(const std::string &message, const std::string &details)
{
    if (!m_successOut) {
        ConsoleAlerts::alertSuccess(message, details);
        return;
    }
    // For "\n\nDone", start is 2 and "Done" is printed; a message made only of newlines prints an
    // empty line.
    const auto start = message.find_first_not_of('\n');
    *m_successOut << vpn::safeLinesForTerminal(start == std::string::npos ? std::string()
                                                                          : message.substr(start))
                  << '\n';
    if (!details.empty())
        *m_successOut << vpn::safeLinesForTerminal(details) << '\n';
    m_successOut->flush();
}

} // namespace tarnwick
