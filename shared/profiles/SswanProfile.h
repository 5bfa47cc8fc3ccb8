#pragma once

#include "ConnectionSettings.h"

#include <optional>
#include <string>

namespace vpn {

/// A profile for the strongSwan app for Android (".sswan"): JSON naming the server,
/// its identity and the CA (base64 DER) that vouches for it, and the account's EAP
/// identity. The format has no field for the password: the app asks for it when
/// the profile is imported or on the first connection.
namespace SswanProfile {

/// The JSON text; nothing, with `problem` set, for a kind other than IKEv2.
std::optional<std::string> text(const ConnectionSettings &settings, std::string &problem);

/// The value as a JSON string: quotes, backslashes and control characters escaped.
std::string jsonString(const std::string &value);

} // namespace SswanProfile

} // namespace vpn
