#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vpn {

/// Text from outside (a decrypted client configuration, the server's files, a log, a
/// web reply) made safe to show in a menu or print on a terminal: control characters,
/// bytes that are not UTF-8, and the invisible marks that reorder text show as escapes
/// ("\t", "\x1b", "\u202e"); a backslash shows doubled so that every escape reads one
/// way. Text without any of these comes back unchanged.
std::string escapedForDisplay(std::string_view text);

/// What a command prints of a value from outside: the value unchanged when it holds
/// nothing a terminal would act on (so ordinary values, backslashes included, print
/// as they are and can be piped on), else the whole value as escapedForDisplay gives it.
std::string safeForTerminal(std::string_view text);

/// The same for a text of several lines (a message, a log): each line on its own,
/// the line feeds between them kept, so that it still prints one line per line.
std::string safeLinesForTerminal(std::string_view text);

/// True when the text holds bytes that are not UTF-8, a control character or an
/// invisible mark (isControlOrInvisibleMark).
bool needsEscapeForDisplay(std::string_view text);

/// True for well-formed UTF-8.
bool isUtf8Text(std::string_view text);

/// The length of the well-formed UTF-8 sequence at `at`, with its character in
/// `code`; 0 when the bytes there are no such sequence.
std::size_t decodeUtf8(std::string_view text, std::size_t at, char32_t &code);

/// True for what a terminal or a text view acts on instead of showing: C0 and C1
/// controls, DEL, and the marks that change the direction or the lines of text.
bool isControlOrInvisibleMark(char32_t code);

} // namespace vpn
