#pragma once

#include <string>

namespace brisken {

// What the settings window accepts before it stores a value. Each answers why the
// text is refused, in words that end a sentence beginning with the field's name, or
// "" when it is good.

/// The longest check interval the window takes: a week.
inline constexpr long kLongestCheckInterval = 7 * 24 * 3600;

/// The check interval: whole seconds from 0 (off) to a week.
std::string checkIntervalProblem(const std::string &text);
/// A mail server's port: a whole number from 1 to 65535.
std::string portProblem(const std::string &text);
/// A mail address (local part, "@", domain); empty means none is set and is taken.
std::string mailAddressProblem(const std::string &text);
/// A web page's address: http:// or https:// and a host, no blanks or control
/// characters; empty means none and is taken.
std::string webAddressProblem(const std::string &text);

} // namespace brisken
