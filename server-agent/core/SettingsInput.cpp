/*
 * Checks the text of the settings fields before it is stored. Each public check returns an empty
 * string for text it takes, or the text in quotes followed by why it is refused. Numbers go
 * through isWholeNumberIn. Mail addresses are split at their last "@" into a local part and a
 * domain, each checked by its own rules. Web addresses need an http or https scheme, only
 * printable characters and a host without "@".
 */
#include "SettingsInput.h"

#include "DisplayText.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace brisken {

namespace {

/// A whole number from `low` to `high`, written with digits only.
bool isWholeNumberIn(const std::string &text, long low, long high)
{
    // Nine digits at most keep the value well inside a long, so std::stol cannot throw for being
    // out of range. The digit test refuses signs, blanks and the empty text before std::stol sees
    // them. For example, "0604800" reads as 604800 and passes for a week.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return false;
    const long value = std::stol(text);
    return value >= low && value <= high;
}

std::string quoted(const std::string &text)
{
    // escapedForDisplay runs before the quotes are added, so odd characters in the refused text
    // are shown escaped inside the message.
    return "\"" + vpn::escapedForDisplay(text) + "\"";
}

// A domain is labels joined by dots, each 1 to 63 letters, digits or hyphens and not starting or
// ending with a hyphen, and 253 characters at most in all. An empty label refuses "example..org",
// "example.org." and ".org".
bool isDomain(std::string_view domain)
{
    if (domain.empty() || domain.size() > 253)
        return false;
    size_t start = 0;
    for (;;) {
        const size_t end = domain.find('.', start);
        const std::string_view label =
            domain.substr(start, end == std::string_view::npos ? end : end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
            !std::all_of(label.begin(), label.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
            }))
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

bool isLocalPart(std::string_view local)
{
    static constexpr std::string_view kSigns = "!#$%&'*+/=?^_`{|}~.-";
    // The local part has 1 to 64 characters, made of letters, digits and the signs above. It may
    // not start or end with a dot or hold two dots in a row.
    return !local.empty() && local.size() <= 64 && local.front() != '.' && local.back() != '.' &&
           local.find("..") == std::string_view::npos &&
           std::all_of(local.begin(), local.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) ||
                      kSigns.find(c) != std::string_view::npos;
           });
}

} // namespace

std::string checkIntervalProblem(const std::string &text)
{
    if (isWholeNumberIn(text, 0, kLongestCheckInterval))
        return {};
    return quoted(text) + " is not a whole number of seconds from 0 (off) to " +
           std::to_string(kLongestCheckInterval) + " (a week)";
}

std::string portProblem(const std::string &text)
{
    if (isWholeNumberIn(text, 1, 65535))
        return {};
    return quoted(text) + " is not a port number from 1 to 65535";
}

std::string mailAddressProblem(const std::string &text)
{
    // Empty text means no address is set and is accepted.
    if (text.empty())
        return {};
    const size_t at = text.rfind('@');
    if (at != std::string::npos && isLocalPart(std::string_view(text).substr(0, at)) &&
        isDomain(std::string_view(text).substr(at + 1)))
        return {};
    return quoted(text) + " is not a mail address (like name@example.org)";
}

std::string webAddressProblem(const std::string &text)
{
    if (text.empty())
        return {};
    const std::string_view address = text;
    const size_t schemeEnd = address.find("://");
    const std::string_view scheme = address.substr(0, schemeEnd);
    const bool printable = std::all_of(address.begin(), address.end(), [](char c) {
        // Blanks, control characters and DEL are refused; bytes above 0x7f pass.
        return static_cast<unsigned char>(c) > ' ' && c != 0x7f;
    });
    if (schemeEnd != std::string_view::npos && (scheme == "http" || scheme == "https") &&
        printable) {
        const std::string_view rest = address.substr(schemeEnd + 3);
        const std::string_view host = rest.substr(0, rest.find_first_of(":/?#"));
        if (!host.empty() && host.find('@') == std::string_view::npos)
            return {};
    }
    return quoted(text) + " is not a web address (like https://example.org/)";
}

} // namespace brisken
