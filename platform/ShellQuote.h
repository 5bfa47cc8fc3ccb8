#pragma once

#include <string>
#include <string_view>

namespace vpn {

/// The text as one shell word that the shell takes literally: in single quotes,
/// with each single quote written as '\''. Nothing inside is ever expanded or run.
inline std::string shellQuote(std::string_view text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

} // namespace vpn
