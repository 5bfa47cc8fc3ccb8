#pragma once

// Every key of the VPN server's remote-access settings, of the keychain item of the
// shared secret and of a client configuration: the one place they are spelled.
namespace vpn::keys {

// The remote-access settings dictionary.
inline constexpr const char *kActiveServers = "ActiveServers";
inline constexpr const char *kServers = "Servers";
inline constexpr const char *kDNS = "DNS";
inline constexpr const char *kOfferedServerAddresses = "OfferedServerAddresses";
inline constexpr const char *kOfferedSearchDomains = "OfferedSearchDomains";
inline constexpr const char *kIPv4 = "IPv4";
inline constexpr const char *kConfigMethod = "ConfigMethod";
inline constexpr const char *kManual = "Manual";
inline constexpr const char *kDestAddressRanges = "DestAddressRanges";
inline constexpr const char *kInterface = "Interface";
inline constexpr const char *kSubType = "SubType";
inline constexpr const char *kType = "Type";
inline constexpr const char *kL2TP = "L2TP";
inline constexpr const char *kIPSecSharedSecret = "IPSecSharedSecret";
inline constexpr const char *kIPSecSharedSecretEncryption = "IPSecSharedSecretEncryption";
inline constexpr const char *kKeychain = "Keychain";
inline constexpr const char *kTransport = "Transport";
inline constexpr const char *kIPSec = "IPSec";
inline constexpr const char *kPPP = "PPP";
inline constexpr const char *kAuthenticatorProtocol = "AuthenticatorProtocol";
inline constexpr const char *kMSCHAP2 = "MSCHAP2";
inline constexpr const char *kLCPEchoEnabled = "LCPEchoEnabled";
inline constexpr const char *kLCPEchoFailure = "LCPEchoFailure";
inline constexpr const char *kLCPEchoInterval = "LCPEchoInterval";
inline constexpr const char *kCCPEnabled = "CCPEnabled";
inline constexpr const char *kCCPProtocols = "CCPProtocols";
inline constexpr const char *kMPPE = "MPPE";
inline constexpr const char *kMPPEKeySize128 = "MPPEKeySize128";
inline constexpr const char *kMPPEKeySize40 = "MPPEKeySize40";
inline constexpr const char *kLogfile = "Logfile";
inline constexpr const char *kVerboseLogging = "VerboseLogging";
inline constexpr const char *kServer = "Server";
inline constexpr const char *kMaximumSessions = "MaximumSessions";
// The IPsec-only services' own keys under "IPSec".
inline constexpr const char *kAuthenticationMethod = "AuthenticationMethod";
inline constexpr const char *kCertificate = "Certificate";
inline constexpr const char *kSharedSecretMethod = "SharedSecret";
inline constexpr const char *kExtendedAuthEnabled = "ExtendedAuthEnabled";
inline constexpr const char *kLocalIdentifier = "LocalIdentifier";

// The services' entries under "Servers" and "ActiveServers".
inline constexpr const char *kL2tpService = "com.apple.ppp.l2tp";
inline constexpr const char *kPptpService = "com.apple.ppp.pptp";
// The suite's own services, which older readers skip.
inline constexpr const char *kIkev2Service = "org.vpnsuite.ikev2";
inline constexpr const char *kXauthService = "org.vpnsuite.xauth";

// The keychain item of the shared secret: a generic password of this service, whose
// account the L2TP settings name.
inline constexpr const char *kSecretService = "com.apple.net.racoon";
inline constexpr const char *kSecretAccount = kL2tpService;

// An account of the accounts file and of a client configuration.
inline constexpr const char *kUser = "User";
inline constexpr const char *kPassword = "Password";

// A client configuration's root dictionary.
inline constexpr const char *kUsersArray = "usersArray";
inline constexpr const char *kSettingDic = "settingDic";
inline constexpr const char *kSharedSecret = "sharedSecret";
inline constexpr const char *kIpPublicAddress = "ipPublicAddress";
/// The PEM text of the CA that signs the server's IKE certificate; readers before
/// IKEv2 ignore it.
inline constexpr const char *kCaCertificate = "caCertificate";

} // namespace vpn::keys
