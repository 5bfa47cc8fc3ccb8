#pragma once

#include <string>
#include <string_view>

namespace brisken {

// The plain, case-sensitive substring searches the connection details are read
// with; each takes the first occurrence.

/// True when `marker` occurs anywhere in `text`.
bool findSubstringFromString(std::string_view text, std::string_view marker);

/// Everything after the first `marker`, to the end; "" when it does not occur.
std::string findFromStringWithStart(std::string_view text, std::string_view marker);

/// The piece after the first `start` and before the first `end` that follows it;
/// "" when either is missing.
std::string findFromString(std::string_view text, std::string_view start, std::string_view end);

/// The first `count` characters of a UTF-8 line (a byte that is not valid UTF-8
/// counts as one character); the whole line when it is shorter.
std::string firstCharacters(std::string_view line, size_t count);

} // namespace brisken
