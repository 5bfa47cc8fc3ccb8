#include "DisplayStartGuard.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace vpn {

namespace {

// A message handler is a plain function: the guard of this start lives here.
QtMessageHandler previousHandler = nullptr;
std::string noDisplayMessage;
struct HeldBack
{
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldBack> heldBack;

void holdBackOrEnd(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        // The only fatal message while the application is made: no platform plug-in
        // could connect to a display.
        std::fputs(noDisplayMessage.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    heldBack.push_back({type, QByteArray(context.category ? context.category : ""), text});
}

bool isSet(const char *value)
{
    return value && *value;
}

} // namespace

DisplayStartGuard::DisplayStartGuard(std::string program, std::string advice)
    : m_program(std::move(program)), m_advice(std::move(advice))
{
    noDisplayMessage = message();
    previousHandler = qInstallMessageHandler(holdBackOrEnd);
}

DisplayStartGuard::~DisplayStartGuard()
{
    qInstallMessageHandler(previousHandler);
    for (const auto &message : heldBack) {
        QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    heldBack.clear();
}

bool DisplayStartGuard::displayNamed() const
{
    if (displayNamedIn(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                       std::getenv("WAYLAND_DISPLAY")))
        return true;
    std::fputs(noDisplayMessage.c_str(), stderr);
    return false;
}

bool DisplayStartGuard::displayNamedIn(const char *qpaPlatform, const char *x11Display,
                                       const char *waylandDisplay)
{
    const std::string_view platform = isSet(qpaPlatform) ? qpaPlatform : "";
    // Unset, or a list to try in order, means the desktop's own: X11 or Wayland.
    const bool desktopPlugin = platform.empty() || platform.starts_with("xcb") ||
                               platform.starts_with("wayland") ||
                               platform.find(';') != std::string_view::npos;
    return !desktopPlugin || isSet(x11Display) || isSet(waylandDisplay);
}

std::string DisplayStartGuard::message() const
{
    return m_program +
           " found no display to open its window on: DISPLAY and WAYLAND_DISPLAY "
           "name none, or the display they name does not answer.\n" +
           m_advice + "\n";
}

} // namespace vpn
