#pragma once

#include "PlistValue.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vpn {

/// The layers of a client configuration as the server configurator writes it and both
/// configurators read it: a keyed archive of the configuration, encrypted with the
/// configurator ID (AES-256, see AesCipher), written as marked hex text.
namespace ClientConfigurationText {

/// The longest text a reader takes. A real configuration stays far below it (a few
/// hundred bytes per account); anything longer is refused before any work is done, so
/// a huge paste cannot freeze the program.
inline constexpr std::size_t kMaxTextSize = std::size_t{16} << 20;

/// The marked hex text of `configuration` under `id`; nothing when it cannot be archived.
std::optional<std::string> encode(const PlistValue &configuration, std::string_view id);

/// The archived root object of the text's marked payload, decrypted with `id`; nothing
/// when the text is longer than kMaxTextSize, has no payload, does not decrypt, or the
/// bytes are no keyed archive. The text may hold other words around the payload and
/// white space inside it (a mail body). The caller checks the root's shape.
std::optional<PlistValue> decode(std::string_view text, std::string_view id);

} // namespace ClientConfigurationText

} // namespace vpn
