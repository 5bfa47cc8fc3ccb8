#pragma once

#include "UserDefaults.h"

#include <QSettings>

#include <memory>

namespace vpn {

/// User defaults kept by QSettings, one file per program. The environment variable
/// VPN_DEFAULTS_DIR moves the file into that folder (tests, the demo sandbox).
class SettingsUserDefaults : public UserDefaults
{
public:
    explicit SettingsUserDefaults(const std::string &programName);
    /// Keeps the defaults in the given INI file.
    static std::unique_ptr<SettingsUserDefaults> atFile(const std::string &path);

    std::optional<std::string> stringForKey(const std::string &key) const override;
    void setString(const std::string &key, const std::string &value) override;
    bool boolForKey(const std::string &key) const override;
    void setBool(const std::string &key, bool value) override;
    void removeKey(const std::string &key) override;

    std::string fileName() const;

private:
    struct AtFile
    {
    };
    SettingsUserDefaults(AtFile, const std::string &path);

    std::unique_ptr<QSettings> m_settings;
};

} // namespace vpn
