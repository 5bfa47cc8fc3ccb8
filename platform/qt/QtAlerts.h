#pragma once

#include "Alerts.h"

#include <QPointer>
#include <QWidget>

namespace vpn {

/// Alerts as message boxes over the program's window (modal to that window).
class QtAlerts : public Alerts
{
public:
    /// The window the messages belong to; may be set later, or be none.
    void setWindow(QWidget *window) { m_window = window; }

    void alertError(const std::string &message, const std::string &details = {}) override;
    void alertSuccess(const std::string &message, const std::string &details = {}) override;
    bool confirm(const std::string &message, const std::string &details,
                 const std::string &acceptLabel) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace vpn
