#pragma once

// The Debian programs behind vpnd (packages strongswan-charon, strongswan-swanctl,
// xl2tpd, pptpd, ppp, nftables).
namespace vpn::engines {

inline constexpr const char *kCharon = "/usr/lib/ipsec/charon";
inline constexpr const char *kSwanctl = "/usr/sbin/swanctl";
inline constexpr const char *kXl2tpd = "/usr/sbin/xl2tpd";
inline constexpr const char *kPptpd = "/usr/sbin/pptpd";
inline constexpr const char *kPppd = "/usr/sbin/pppd";
inline constexpr const char *kNft = "/usr/sbin/nft";
/// Where charon always keeps its pid file, whatever its settings say.
inline constexpr const char *kCharonPidFile = "/var/run/charon.pid";
/// pppd runs every program in these folders when a link comes up or goes down.
inline constexpr const char *kIpUpFolder = "/etc/ppp/ip-up.d";
inline constexpr const char *kIpDownFolder = "/etc/ppp/ip-down.d";

} // namespace vpn::engines
