/*
 * Holds the table of profile formats and the functions built on it: lookup by format or by
 * command-line name, the joined list of names, a file name, and the dispatch from a format to the
 * module that makes its text. writeProfile ties these together. It first works out whether a CA
 * file goes beside the profile and passes that file's path to the text. Then it writes the CA file
 * and the profile atomically, in that order.
 */
#include "ProfileFormat.h"

#include "AtomicFile.h"
#include "ManualSettingsText.h"
#include "MobileConfigProfile.h"
#include "NetworkManagerProfile.h"
#include "PowerShellProfile.h"
#include "SswanProfile.h"

#include <filesystem>

#include <cctype>

namespace vpn {

const std::vector<ProfileFormatInfo> &profileFormats()
{
    // A function-local static, built on the first call; its order sets the order
    // profileFormatNames lists.
    static const std::vector<ProfileFormatInfo> formats{
        {ProfileFormat::MobileConfig, "mobileconfig", "mobileconfig",
         "Apple devices (configuration profile)"},
        {ProfileFormat::NetworkManager, "nmconnection", "nmconnection",
         "Linux with NetworkManager (keyfile)"},
        {ProfileFormat::PowerShell, "ps1", "ps1", "Windows (PowerShell script)"},
        {ProfileFormat::ManualSettings, "text", "txt",
         "Android and other clients (values to type)"},
        {ProfileFormat::Sswan, "sswan", "sswan", "Android with the strongSwan app (IKEv2 profile)"},
    };
    return formats;
}

const ProfileFormatInfo &profileFormatInfo(ProfileFormat format)
{
    for (const auto &info : profileFormats()) {
        if (info.format == format)
            return info;
    }
    // A format missing from the table falls back to the first entry instead of failing, so the
    // caller always gets an extension.
    return profileFormats().front();
}

std::optional<ProfileFormat> profileFormatNamed(std::string_view name)
{
    for (const auto &info : profileFormats()) {
        // Names match exactly and case-sensitively, so "PS1" gives nothing.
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
                                       std::string &problem, const std::string &caPath)
{
    switch (format) {
    case ProfileFormat::MobileConfig:
        return MobileConfigProfile::text(settings, problem);
    case ProfileFormat::NetworkManager:
        return NetworkManagerProfile::text(settings, problem, caPath);
    case ProfileFormat::PowerShell:
        return PowerShellProfile::text(settings, problem);
    case ProfileFormat::ManualSettings:
        return ManualSettingsText::text(settings, problem);
    case ProfileFormat::Sswan:
        return SswanProfile::text(settings, problem);
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    problem = "Unknown profile format.";
    return std::nullopt;
}

std::string profileFileName(ProfileFormat format, const ConnectionSettings &settings)
{
    // User "ann smith" on server "srv" gives "ann smith-srv", which the loop turns into
    // "ann_smith-srv".
    std::string name = settings.user + "-" + settings.server;
    for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    }
    // No hidden file and no "..": the name starts with a letter or digit.
    if (name.empty() || name[0] == '.' || name[0] == '-')
        name.insert(0, "vpn");
    // With an empty user and server the name is "-", which becomes "vpn-" and then "vpn-.txt" for
    // the text format.
    return name + "." + profileFormatInfo(format).extension;
}

bool writeProfileFile(const std::string &path, const std::string &text)
{
    // An empty path fails before any write is tried, and mode 0600 keeps the secrets to the file's
    // owner.
    return !path.empty() && writeFileAtomically(path, text, 0600);
}

bool profileNeedsCaFile(ProfileFormat format, const ConnectionSettings &settings)
{
    return format == ProfileFormat::NetworkManager && settings.kind == ConnectionKind::Ikev2;
}

std::string caFilePath(const std::string &profilePath)
{
    std::error_code error;
    // Uses the overload that does not throw. If it fails, the path is kept as given, so the result
    // is absolute only when absolute worked. Example: "/tmp/p.nmconnection" gives "/tmp/p-ca.pem".
    auto path = std::filesystem::absolute(profilePath, error);
    if (error)
        path = profilePath;
    return (path.parent_path() / (path.stem().string() + "-ca.pem")).string();
}

bool writeProfile(ProfileFormat format, const ConnectionSettings &settings, const std::string &path,
                  std::string &problem)
{
    // caPath stays empty unless a CA file is needed, which matches the empty default that the
    // other formats take.
    const bool needsCa = profileNeedsCaFile(format, settings);
    const std::string caPath = needsCa ? caFilePath(path) : std::string();
    const auto text = profileText(format, settings, problem, caPath);
    if (!text)
        return false;
    // The CA first: a profile never names a file that is not there.
    if (needsCa && !writeFileAtomically(caPath, settings.caCertificate, 0644)) {
        problem = "The CA certificate could not be written.\n" + caPath;
        return false;
    }
    // If this write fails after the CA was written, the CA file remains. problem names the failed
    // path on a second line.
    if (!writeProfileFile(path, *text)) {
        problem = "The connection profile could not be written.\n" + path;
        return false;
    }
    return true;
}

} // namespace vpn
