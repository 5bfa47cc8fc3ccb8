#pragma once

#include <string>
#include <vector>

namespace tarnwick {

/// Printing helpers of the command line: stable plain text and the same as JSON.
/// Every value printed comes from outside (the server's files, a client
/// configuration, the log): both forms escape what a terminal would act on.
namespace TextOutput {

/// What a secret shows as when it is not to be shown.
constexpr const char *kMasked = "********";

/// A value as plain text: unchanged, or escaped whole when it holds control
/// characters, bytes that are not UTF-8 or invisible marks (vpn::safeForTerminal).
std::string plain(const std::string &text);
/// The text as a JSON string, quotes included; controls and invisible marks as
/// \u escapes, bytes that are not UTF-8 as U+FFFD.
std::string json(const std::string &text);
std::string json(bool value);
/// A JSON array of strings.
std::string json(const std::vector<std::string> &texts);
/// The texts as plain text, separated by single blanks.
std::string joined(const std::vector<std::string> &texts);
/// "on" or "off".
std::string onOff(bool on);
/// The value, or the mask when it is hidden and not empty.
std::string shown(const std::string &value, bool visible);

} // namespace TextOutput

} // namespace tarnwick
