#pragma once

#include "Checked.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vpn::vpnd {

/// One line of the CHAP secrets file: client, server, secret, allowed addresses.
struct ChapSecret
{
    std::string client;
    std::string server;
    std::string secret;
    std::vector<std::string> addresses;
    /// The line of the file it stands on, counted from 1, for messages.
    std::size_t line = 0;
};

/// The CHAP secrets file in the PPP daemon's layout: words separated by blanks or
/// tabs, a word may be put in double quotes to hold blanks (quoted and unquoted
/// pieces next to each other form one word, and a backslash has no special meaning,
/// since the configurator writes names and passwords without escaping), and a word
/// that starts with '#' starts a comment to the end of the line.
class ChapSecrets
{
public:
    /// Every non-empty line must hold at least client, server and secret; an
    /// unterminated quote or a short line refuses the whole file, naming the line.
    static Checked<ChapSecrets> parse(std::string_view text);

    const std::vector<ChapSecret> &entries() const { return m_entries; }

    /// The first entry for exactly this client name, or nullptr.
    const ChapSecret *find(std::string_view client) const;

    /// Why an entry's account cannot be served (a name or password that breaks the
    /// account rules of AccountText.h, such as the wildcard name "*" or a password
    /// the PPP daemon would read from a file), naming the line; "" when every entry
    /// can. The password itself is never part of the reason.
    std::string refusedAccount() const;

private:
    std::vector<ChapSecret> m_entries;
};

} // namespace vpn::vpnd
