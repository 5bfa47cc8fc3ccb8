#include "ProfileFormat.h"

#include "AtomicFile.h"
#include "ManualSettingsText.h"
#include "MobileConfigProfile.h"
#include "NetworkManagerProfile.h"
#include "PowerShellProfile.h"

#include <cctype>

namespace vpn {

const std::vector<ProfileFormatInfo> &profileFormats()
{
    static const std::vector<ProfileFormatInfo> formats{
        {ProfileFormat::MobileConfig, "mobileconfig", "mobileconfig",
         "Apple devices (configuration profile)"},
        {ProfileFormat::NetworkManager, "nmconnection", "nmconnection",
         "Linux with NetworkManager (keyfile)"},
        {ProfileFormat::PowerShell, "ps1", "ps1", "Windows (PowerShell script)"},
        {ProfileFormat::ManualSettings, "text", "txt",
         "Android and other clients (values to type)"},
    };
    return formats;
}

const ProfileFormatInfo &profileFormatInfo(ProfileFormat format)
{
    for (const auto &info : profileFormats()) {
        if (info.format == format)
            return info;
    }
    return profileFormats().front();
}

std::optional<ProfileFormat> profileFormatNamed(std::string_view name)
{
    for (const auto &info : profileFormats()) {
        if (name == info.name)
            return info.format;
    }
    return std::nullopt;
}

std::string profileFormatNames()
{
    std::string names;
    for (const auto &info : profileFormats())
        names += (names.empty() ? "" : ", ") + std::string(info.name);
    return names;
}

std::optional<std::string> profileText(ProfileFormat format, const ConnectionSettings &settings,
                                       std::string &problem)
{
    switch (format) {
    case ProfileFormat::MobileConfig:
        return MobileConfigProfile::text(settings, problem);
    case ProfileFormat::NetworkManager:
        return NetworkManagerProfile::text(settings, problem);
    case ProfileFormat::PowerShell:
        return PowerShellProfile::text(settings, problem);
    case ProfileFormat::ManualSettings:
        return ManualSettingsText::text(settings, problem);
    }
    problem = "Unknown profile format.";
    return std::nullopt;
}

std::string profileFileName(ProfileFormat format, const ConnectionSettings &settings)
{
    std::string name = settings.user + "-" + settings.server;
    for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    }
    // No hidden file and no "..": the name starts with a letter or digit.
    if (name.empty() || name[0] == '.' || name[0] == '-')
        name.insert(0, "vpn");
    return name + "." + profileFormatInfo(format).extension;
}

bool writeProfileFile(const std::string &path, const std::string &text)
{
    return !path.empty() && writeFileAtomically(path, text, 0600);
}

} // namespace vpn
