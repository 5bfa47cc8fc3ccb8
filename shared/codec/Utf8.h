#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vpn::detail {

/// True for well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

/// True when an XML property list carries the text exactly: well-formed UTF-8 with
/// no character XML 1.0 forbids (C0 controls but tab and line feed, U+FFFE,
/// U+FFFF) and no carriage return, which XML readers turn into a line feed.
bool fitsInXmlText(std::string_view text);

/// The text as UTF-16 code units (characters above U+FFFF become surrogate pairs),
/// or nothing when the text is not well-formed UTF-8.
std::optional<std::u16string> toUtf16(std::string_view text);

} // namespace vpn::detail
