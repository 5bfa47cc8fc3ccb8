#pragma once

#include <string>

namespace vpn {

/// What the desktop shows of a program that starts at login.
struct LoginEntry
{
    /// The entry's name in the autostart folder, without ".desktop".
    std::string id;
    std::string name;
    std::string comment;
    /// The icon's name in the icon theme.
    std::string icon;
    std::string programPath;
};

/// Programs the desktop starts when the user logs in.
class LoginItems
{
public:
    virtual ~LoginItems() = default;

    enum class State {
        Missing,   ///< no entry
        On,        ///< an entry that starts the program
        TurnedOff, ///< an entry the user turned off (in the desktop's session settings)
    };
    virtual State state(const std::string &id) const = 0;

    /// Makes the program start at login, once: asking again adds nothing. An entry
    /// the user turned off is left as it is. False when the entry was not written.
    virtual bool add(const LoginEntry &entry) = 0;
    /// Removes an entry that is on; one the user turned off stays. False when an
    /// entry that is on could not be removed.
    virtual bool remove(const std::string &id) = 0;
};

/// XDG autostart entries: one desktop file per program in the user's autostart
/// folder ($XDG_CONFIG_HOME/autostart). An entry is off when it says Hidden=true or
/// X-GNOME-Autostart-enabled=false, as the desktops' session settings write it.
class XdgAutostart : public LoginItems
{
public:
    /// `folder` empty: the user's autostart folder.
    explicit XdgAutostart(std::string folder = {});

    State state(const std::string &id) const override;
    bool add(const LoginEntry &entry) override;
    bool remove(const std::string &id) override;

    /// The entry's path for a program name.
    std::string entryPath(const std::string &id) const;
    /// The desktop file's text.
    static std::string entryText(const LoginEntry &entry);

private:
    std::string m_folder;
};

} // namespace vpn
