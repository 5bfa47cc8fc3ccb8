#pragma once

#include "ConnectionSettings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vpn {

/// The kinds of connection profile a client configuration can be handed out as.
enum class ProfileFormat {
    MobileConfig,   ///< configuration profile for Apple devices ("mobileconfig")
    NetworkManager, ///< NetworkManager keyfile for Linux ("nmconnection")
    PowerShell,     ///< PowerShell script for Windows ("ps1")
    ManualSettings, ///< the values to type, for Android and other clients ("text")
    Sswan,          ///< profile for the strongSwan app for Android ("sswan")
};

struct ProfileFormatInfo
{
    ProfileFormat format;
    const char *name;      ///< as the command lines take it: "mobileconfig", ...
    const char *extension; ///< of the file, without the dot
    const char *title;     ///< for people choosing one
};

/// Every format, in the order the window offers them.
const std::vector<ProfileFormatInfo> &profileFormats();
const ProfileFormatInfo &profileFormatInfo(ProfileFormat format);
std::optional<ProfileFormat> profileFormatNamed(std::string_view name);
/// "mobileconfig, nmconnection, ps1, text, sswan".
std::string profileFormatNames();

/// Said wherever a profile is written: it carries the password and the shared secret.
inline constexpr const char *kProfileTravelNote =
    "The profile holds the account's password and the shared secret: hand it over as you "
    "would a password, to its user only.";

/// The profile's bytes; nothing, with `problem` set, when the format cannot carry
/// this connection (a service it lacks, a value it cannot hold). A NetworkManager
/// profile of IKEv2 names its CA file by `caPath`, absolute.
std::optional<std::string> profileText(ProfileFormat format, const ConnectionSettings &settings,
                                       std::string &problem, const std::string &caPath = {});

/// Whether the profile names a CA file that goes beside it.
bool profileNeedsCaFile(ProfileFormat format, const ConnectionSettings &settings);
/// The CA file beside the profile at `profilePath`: its name without the extension,
/// then "-ca.pem"; absolute.
std::string caFilePath(const std::string &profilePath);

/// A file name for the profile: account and server, with anything but letters,
/// digits, '.', '-' and '_' replaced, and the format's extension.
std::string profileFileName(ProfileFormat format, const ConnectionSettings &settings);

/// Writes the profile atomically, readable by its owner only (mode 0600).
bool writeProfileFile(const std::string &path, const std::string &text);

/// Makes the profile and writes it to `path` (0600), with the CA file it names
/// beside it (caFilePath, 0644: a certificate is public); false, with `problem`
/// set, when the profile cannot be made or a file cannot be written.
bool writeProfile(ProfileFormat format, const ConnectionSettings &settings, const std::string &path,
                  std::string &problem);

} // namespace vpn
