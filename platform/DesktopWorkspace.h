#pragma once

#include "Alerts.h"

#include <chrono>
#include <string>

namespace vpn {

/// Opens files and web addresses with the desktop's default application through the
/// desktop's opener program (xdg-open), and tells whether that worked.
///
/// The opener's exit status is the answer: 0 is success, anything else (no
/// application for the type, no opener installed, a file that does not exist) is
/// failure. Some desktops run the application itself in the opener's place; an
/// opener still running after the patience time has started it, and counts as success.
class DesktopWorkspace : public Workspace
{
public:
    explicit DesktopWorkspace(std::string opener = "xdg-open",
                              std::chrono::milliseconds patience = std::chrono::seconds(5));

    /// The opener named by the environment variable VPN_OPENER, else xdg-open.
    static DesktopWorkspace fromEnvironment();

    bool openFile(const std::string &path) override;
    bool openUrl(const std::string &url) override;

private:
    bool runOpener(const std::string &target) const;

    std::string m_opener;
    std::chrono::milliseconds m_patience;
};

} // namespace vpn
