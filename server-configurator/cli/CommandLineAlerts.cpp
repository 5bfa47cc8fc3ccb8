#include "CommandLineAlerts.h"

namespace tarnwick {

bool CommandLineAlerts::confirm(const std::string &message, const std::string &details,
                                const std::string &acceptLabel)
{
    if (m_force) {
        print(message, "Answered \"" + acceptLabel + "\" (--force).");
        return true;
    }
    ++m_declined;
    print(message,
          details + "\nNothing was changed. Add --force to answer \"" + acceptLabel + "\".");
    return false;
}

} // namespace tarnwick
