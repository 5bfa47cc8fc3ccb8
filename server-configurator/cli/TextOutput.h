#pragma once

#include <string>
#include <vector>

namespace tarnwick {

/// Printing helpers of the command line: stable plain text and the same as JSON.
namespace TextOutput {

/// What a secret shows as when it is not to be shown.
constexpr const char *kMasked = "********";

/// The text as a JSON string, quotes included.
std::string json(const std::string &text);
std::string json(bool value);
/// A JSON array of strings.
std::string json(const std::vector<std::string> &texts);
/// The texts separated by single blanks.
std::string joined(const std::vector<std::string> &texts);
/// "on" or "off".
std::string onOff(bool on);
/// The value, or the mask when it is hidden and not empty.
std::string shown(const std::string &value, bool visible);

} // namespace TextOutput

} // namespace tarnwick
