#pragma once

#include "Alerts.h"

#include <ostream>

namespace vpn {

/// Messages for a run without a window: each one goes to a stream (standard error for
/// the command lines), its details on the lines below, control characters escaped. Questions are
/// answered "no", as nobody is there to answer them.
class ConsoleAlerts : public Alerts
{
public:
    explicit ConsoleAlerts(std::ostream &out) : m_out(out) {}

    void alertError(const std::string &message, const std::string &details = {}) override;
    void alertSuccess(const std::string &message, const std::string &details = {}) override;
    bool confirm(const std::string &message, const std::string &details,
                 const std::string &acceptLabel) override;

    /// How many errors were shown: a command line ends with failure when any was.
    int errorCount() const { return m_errors; }

protected:
    void print(const std::string &message, const std::string &details);

private:
    std::ostream &m_out;
    int m_errors = 0;
};

} // namespace vpn
