#pragma once

namespace brisken::defaultkey {

// The agent's user defaults. The first five are the watch's own; the mail server's
// settings are the further ones that sending over SMTP needs.

/// Check interval in seconds, as text; missing, not a number, 0 or less: no check.
inline constexpr const char *timeRefresh = "timeRefresh";
/// Whether a changed public address is mailed.
inline constexpr const char *sendEmail = "sendEmail";
inline constexpr const char *outEmailAddress = "outEmailAddress";
inline constexpr const char *inEmailAddress = "inEmailAddress";
/// The address found by the last successful automatic check.
inline constexpr const char *ipPublicAddress = "ipPublicAddress";

/// Whether the agent keeps its entry among the login items; missing: yes.
inline constexpr const char *startAtLogin = "startAtLogin";
/// A web page the agent asks for every ten minutes, reply unread; missing or empty:
/// no request.
inline constexpr const char *siteURL = "siteURL";

/// The public-address service; missing: kDefaultPublicAddressUrl.
inline constexpr const char *publicAddressURL = "publicAddressURL";
inline constexpr const char *kDefaultPublicAddressUrl = "http://checkip.dyndns.org/";

/// Outgoing mail server: host, port (text), security ("none", "starttls", "tls";
/// missing: "starttls"), login name, and a file of the certificates of a private
/// authority that signed the server's certificate (missing: the system's). The
/// password lives in a file of its own.
inline constexpr const char *smtpServer = "smtpServer";
inline constexpr const char *smtpPort = "smtpPort";
inline constexpr const char *smtpSecurity = "smtpSecurity";
inline constexpr const char *smtpUser = "smtpUser";
inline constexpr const char *smtpCAFile = "smtpCAFile";
inline constexpr int kDefaultSmtpPort = 25;
inline constexpr const char *kDefaultSmtpSecurity = "starttls";

} // namespace brisken::defaultkey
