#pragma once

namespace vpn {

/// Tells the desktop which entry a window program is: its desktop file's name
/// ("org.vpnsuite.Tarnwick", without ".desktop"), which is also its icon's name in
/// the icon theme. The windows take the theme's icon, or the one built into the
/// program where the theme has none (a program run from its build folder). Call it
/// once the application object exists.
void setDesktopIdentity(const char *desktopId);

} // namespace vpn
