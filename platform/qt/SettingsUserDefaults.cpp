/*
 * Keeps the program's defaults in an INI file through QSettings. The file sits in the folder named
 * by VPN_DEFAULTS_DIR, in Qt's per-user location, or at an explicit path. Every write is synced to
 * disk at once.
 */
#include "SettingsUserDefaults.h"

#include <QDir>

namespace vpn {

SettingsUserDefaults::SettingsUserDefaults(const std::string &programName)
{
    const QString name = QString::fromStdString(programName);
    const QByteArray dir = qgetenv("VPN_DEFAULTS_DIR");
    if (!dir.isEmpty()) {
        const QString folder = QString::fromLocal8Bit(dir);
        // The folder and its parents are created if missing so QSettings can write the file there.
        QDir().mkpath(folder);
        m_settings = std::make_unique<QSettings>(
            folder + QLatin1Char('/') + name + QStringLiteral(".ini"), QSettings::IniFormat);
    } else {
        // Qt's per-user location, under the organisation "vpn-suite", with the program name as the
        // application name.
        m_settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                 QStringLiteral("vpn-suite"), name);
    }
}

SettingsUserDefaults::SettingsUserDefaults(AtFile, const std::string &path)
    : m_settings(std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat))
{
}

std::unique_ptr<SettingsUserDefaults> SettingsUserDefaults::atFile(const std::string &path)
{
    // make_unique cannot reach the private constructor, so new is used; the AtFile tag keeps this
    // constructor apart from the public one.
    return std::unique_ptr<SettingsUserDefaults>(new SettingsUserDefaults(AtFile{}, path));
}

std::optional<std::string> SettingsUserDefaults::stringForKey(const std::string &key) const
{
    const QVariant value = m_settings->value(QString::fromStdString(key));
    // An absent key gives nullopt, distinct from a stored empty string.
    if (!value.isValid())
        return std::nullopt;
    return value.toString().toStdString();
}

void SettingsUserDefaults::setString(const std::string &key, const std::string &value)
{
    m_settings->setValue(QString::fromStdString(key), QString::fromStdString(value));
    m_settings->sync();
}

bool SettingsUserDefaults::boolForKey(const std::string &key) const
{
    // An absent key reads as false.
    return m_settings->value(QString::fromStdString(key), false).toBool();
}

void SettingsUserDefaults::setBool(const std::string &key, bool value)
{
    m_settings->setValue(QString::fromStdString(key), value);
    m_settings->sync();
}

void SettingsUserDefaults::removeKey(const std::string &key)
{
    m_settings->remove(QString::fromStdString(key));
    m_settings->sync();
}

std::string SettingsUserDefaults::fileName() const
{
    return m_settings->fileName().toStdString();
}

} // namespace vpn
