#pragma once

#include <optional>
#include <string_view>

namespace brisken {

/// The server log's lines that name a connection, read by their fixed structure.
///
/// The daemon writes "YYYY-MM-DD HH:MM:SS ZONE<tab>MESSAGE"; the per-client PPP
/// daemon writes "Www Mmm dd hh:mm:ss yyyy : MESSAGE". Every text from outside (an
/// account's or a client's name) is written last. So only the time stamp and the
/// fixed words at the start of the message decide what a line is: a name that holds
/// another line's words can neither make its line count as another kind nor as
/// another client's.
namespace serverlog {

/// ADDRESS of a daemon line "... <tab>Incoming call... Address given to client = ADDRESS".
std::optional<std::string_view> givenAddress(std::string_view line);

/// NAME of a PPP line "... : METHOD peer authentication succeeded for NAME".
std::optional<std::string_view> authenticatedUser(std::string_view line);

/// LABEL of a PPP line "... : LABEL connection established." (a label is one word).
std::optional<std::string_view> connectionLabel(std::string_view line);

/// Whether `line` gives out an address that begins with `address` (as a plain
/// substring search would find 10.0.0.5 in 10.0.0.51).
bool givesAddress(std::string_view line, std::string_view address);

} // namespace serverlog

} // namespace brisken
