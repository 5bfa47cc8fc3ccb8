#pragma once

#include "PlistValue.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

/// What reading a text found.
enum class Found {
    /// No payload that can be a configuration: no marked block, or one cut short or
    /// holding other characters than hex digits.
    NoConfiguration,
    /// A payload of whole cipher blocks that the ID does not decrypt into an archive.
    NotOpenedByID,
    /// The archived root object, in `root`.
    Archive,
};

struct Reading
{
    Found found = Found::NoConfiguration;
    std::optional<PlistValue> root;
};

/// The bytes of the first marked payload that can be a configuration: "+", hex digits
/// making whole cipher blocks, "-". The text may hold other words around it, and inside
/// it white space, mail quote marks (">" at a line's start) and quoted-printable soft
/// line breaks ("=" at a line's end); nothing else. Nothing when there is none.
std::optional<std::vector<std::uint8_t>> markedPayload(std::string_view text);

/// The text's payload decrypted with `id` and unarchived, saying which layer failed.
/// A text longer than kMaxTextSize holds no configuration. The caller checks the
/// root's shape.
Reading read(std::string_view text, std::string_view id);

/// read()'s root object; nothing whatever failed.
std::optional<PlistValue> decode(std::string_view text, std::string_view id);

} // namespace ClientConfigurationText

} // namespace vpn
