#pragma once

#include "PasswordPrompt.h"

#include <QPointer>
#include <QWidget>

namespace vpn {

/// Asks for the password in a dialog over the program's window, in the program's
/// own words: what is asked for and why, whose password, and whether the last
/// one given was wrong.
class QtPasswordPrompt : public PasswordPrompt
{
public:
    /// The window the request belongs to; may be set later, or be none.
    void setWindow(QWidget *window) { m_window = window; }

    std::optional<std::string> askPassword(const Request &request) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace vpn
