#include "ClientConfigurationText.h"

#include "AesCipher.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

namespace vpn::ClientConfigurationText {

std::optional<std::string> encode(const PlistValue &configuration, std::string_view id)
{
    const auto archive = KeyedArchiver::archivedDataWithRootObject(configuration);
    if (!archive)
        return std::nullopt;
    const auto cipher = AesCipher(*archive).AES256EncryptWithKey(id);
    if (!cipher)
        return std::nullopt;
    return AesCipher(*cipher).stringWithHexBytes();
}

namespace {

constexpr std::size_t kCipherBlock = 16;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/// Only carriage returns stand between `at` and the next line feed.
bool endsLine(std::string_view text, std::size_t at)
{
    const auto next = text.find_first_not_of('\r', at);
    return next != std::string_view::npos && text[next] == '\n';
}

/// The hex digits of the payload that starts behind the "+" at `start`, up to its "-";
/// nothing when another character stands in the way or no "-" ends it.
std::optional<std::string> payloadDigits(std::string_view text, std::size_t start)
{
    std::string digits;
    bool lineStart = false;
    for (std::size_t i = start + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-')
            return digits;
        if (c == '\n') {
            lineStart = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            // Wrapped or indented by a mail program.
        } else if (c == '>' && lineStart) {
            // A quoted reply: "> ", ">> ", "> > " before each line.
        } else if (c == '=' && endsLine(text, i + 1)) {
            // A quoted-printable soft line break: the line goes on on the next one.
        } else if (hexValue(c) >= 0) {
            digits += c;
            lineStart = false;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<std::uint8_t>> markedPayload(std::string_view text)
{
    for (auto plus = text.find('+'); plus != std::string_view::npos;
         plus = text.find('+', plus + 1)) {
        const auto digits = payloadDigits(text, plus);
        if (!digits || digits->empty() || digits->size() % (2 * kCipherBlock) != 0)
            continue;
        std::vector<std::uint8_t> bytes;
        bytes.reserve(digits->size() / 2);
        for (std::size_t i = 0; i < digits->size(); i += 2)
            bytes.push_back(static_cast<std::uint8_t>(hexValue((*digits)[i]) * 16 +
                                                      hexValue((*digits)[i + 1])));
        return bytes;
    }
    return std::nullopt;
}

Reading read(std::string_view text, std::string_view id)
{
    Reading reading;
    const auto bytes = text.size() > kMaxTextSize ? std::nullopt : markedPayload(text);
    if (!bytes)
        return reading;
    reading.found = Found::NotOpenedByID;
    if (const auto plain = AesCipher(*bytes).AES256DecryptWithKey(id)) {
        reading.root = KeyedUnarchiver::unarchiveObjectWithData(*plain);
        if (reading.root)
            reading.found = Found::Archive;
    }
    return reading;
}

std::optional<PlistValue> decode(std::string_view text, std::string_view id)
{
    return read(text, id).root;
}

} // namespace vpn::ClientConfigurationText
