#pragma once

#include <string>
#include <string_view>

namespace brisken {

/// The first `count` characters of a UTF-8 line (a byte that is not valid UTF-8
/// counts as one character); the whole line when it is shorter.
std::string firstCharacters(std::string_view line, size_t count);

} // namespace brisken
