#include "ServerLogLine.h"

namespace brisken::serverlog {

namespace {

constexpr std::string_view kAddressGiven = "Incoming call... Address given to client = ";
constexpr std::string_view kAuthenticated = " peer authentication succeeded for ";
constexpr std::string_view kEstablished = " connection established";

// Whether `text` begins in the shape of `pattern`: '9' a digit, 'a' a letter, 'b' a
// blank or a digit (a day of the month padded with a blank), anything else itself.
bool shaped(std::string_view text, std::string_view pattern)
{
    if (text.size() < pattern.size())
        return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = text[i];
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool fits = pattern[i] == '9'   ? digit
                          : pattern[i] == 'a' ? letter
                          : pattern[i] == 'b' ? c == ' ' || digit
                                              : c == pattern[i];
        if (!fits)
            return false;
    }
    return true;
}

// The message of a daemon line "YYYY-MM-DD HH:MM:SS ZONE<tab>MESSAGE".
std::optional<std::string_view> daemonMessage(std::string_view line)
{
    constexpr std::string_view kStamp = "9999-99-99 99:99:99 ";
    if (!shaped(line, kStamp))
        return std::nullopt;
    const size_t tab = line.find('\t', kStamp.size());
    if (tab == std::string_view::npos)
        return std::nullopt;
    // The zone is one word (or none, where the system knows no name for it).
    for (const char c : line.substr(kStamp.size(), tab - kStamp.size())) {
        if (c == ' ' || static_cast<unsigned char>(c) < 0x20)
            return std::nullopt;
    }
    return line.substr(tab + 1);
}

// The message of a PPP daemon line "Www Mmm dd hh:mm:ss yyyy : MESSAGE" (strftime
// "%c : " in the C locale).
std::optional<std::string_view> pppMessage(std::string_view line)
{
    constexpr std::string_view kStamp = "aaa aaa b9 99:99:99 9999 : ";
    if (!shaped(line, kStamp))
        return std::nullopt;
    return line.substr(kStamp.size());
}

// The text after "WORD<phrase>" at the start of `message`, WORD being one word.
std::optional<std::string_view> afterOneWordAnd(std::string_view message, std::string_view phrase)
{
    const size_t word = message.find(' ');
    if (word == 0 || word == std::string_view::npos || !message.substr(word).starts_with(phrase))
        return std::nullopt;
    return message.substr(word + phrase.size());
}

} // namespace

std::optional<std::string_view> givenAddress(std::string_view line)
{
    const auto message = daemonMessage(line);
    if (!message || !message->starts_with(kAddressGiven))
        return std::nullopt;
    return message->substr(kAddressGiven.size());
}

std::optional<std::string_view> authenticatedUser(std::string_view line)
{
    const auto message = pppMessage(line);
    if (!message)
        return std::nullopt;
    return afterOneWordAnd(*message, kAuthenticated);
}

std::optional<std::string_view> connectionLabel(std::string_view line)
{
    const auto message = pppMessage(line);
    if (!message || !afterOneWordAnd(*message, kEstablished))
        return std::nullopt;
    return message->substr(0, message->find(' '));
}

bool givesAddress(std::string_view line, std::string_view address)
{
    const auto given = givenAddress(line);
    return given && given->starts_with(address);
}

} // namespace brisken::serverlog
