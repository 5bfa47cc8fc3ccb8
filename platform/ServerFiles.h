#pragma once

namespace vpn {

// The VPN server's files as the server names them; SystemPaths maps each to its
// place on the running platform.
inline constexpr const char *kRemoteAccessFile =
    "/Library/Preferences/SystemConfiguration/com.apple.RemoteAccessServers.plist";
inline constexpr const char *kUsersFile = "/private/etc/ppp/users.plist";
inline constexpr const char *kChapSecretsFile = "/private/etc/ppp/chap-secrets";
inline constexpr const char *kHostconfigFile = "/private/etc/hostconfig";
inline constexpr const char *kServerLogFile = "/var/log/ppp/vpnd.log";
/// The same log under the server's other name for the folder.
inline constexpr const char *kServerLogFileAlias = "/private/var/log/ppp/vpnd.log";
/// What the engines the daemon runs print.
inline constexpr const char *kEngineLogFile = "/var/log/ppp/vpnd-engines.log";
/// The keychain that holds the shared secret.
inline constexpr const char *kSystemKeychainFile = "/Library/Keychains/System.keychain";
/// The IPsec services' certificate authority and server certificate.
inline constexpr const char *kCertificateFolder = "/private/etc/vpnd/ipsec";
/// The operating system's version, where the platform has such a file.
inline constexpr const char *kSystemVersionFile =
    "/System/Library/CoreServices/SystemVersion.plist";
/// The line of the host configuration file that starts the server at boot.
inline constexpr const char *kStartAtBootSetting = "VPNSERVER=-YES-";
/// The folder shared by the suite's administrators, and the configurator ID in it.
inline constexpr const char *kSharedFolder = "/Users/Shared/.vpn";
inline constexpr const char *kIdFileName = ".idvpn";
inline constexpr const char *kIdFile = "/Users/Shared/.vpn/.idvpn";

/// The group of the suite's administrators: it may read the configurator ID, which
/// is the key of every exported client configuration. The install makes it.
inline constexpr const char *kAdministratorsGroup = "vpn-suite";

} // namespace vpn
