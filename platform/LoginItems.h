#pragma once

#include <string>

namespace vpn {

/// Programs the desktop starts when the user logs in.
class LoginItems
{
public:
    virtual ~LoginItems() = default;

    /// Makes the program start at login, once: asking again adds nothing. False
    /// when the entry could not be written.
    virtual bool add(const std::string &name, const std::string &programPath) = 0;
};

/// XDG autostart entries: one desktop file per program in the user's autostart
/// folder ($XDG_CONFIG_HOME/autostart).
class XdgAutostart : public LoginItems
{
public:
    /// `folder` empty: the user's autostart folder.
    explicit XdgAutostart(std::string folder = {});

    bool add(const std::string &name, const std::string &programPath) override;

    /// The entry's path for a program name.
    std::string entryPath(const std::string &name) const;
    /// The desktop file's text.
    static std::string entryText(const std::string &name, const std::string &programPath);

private:
    std::string m_folder;
};

} // namespace vpn
