/*
 * Formats values as the security tool prints them and gets a secret back from its output.
 * formatSecurityValue picks the quoted form or the hex form, and securityPasswordLine adds the
 * "password: " prefix and a line feed. secretFromSecurityOutput finds the first such line and
 * reverses either form.
 */
#include "SecurityOutput.h"

#include <optional>

namespace vpn {

namespace {

constexpr std::string_view kPasswordPrefix = "password: ";

bool isPrintable(unsigned char byte)
{
    return byte >= 0x20 && byte <= 0x7e;
}

int hexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

// An odd number of digits or any non-hex character gives nullopt: "41" gives "A", but "4" or "4G"
// give nothing.
std::optional<std::string> decodeHex(std::string_view digits)
{
    if (digits.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = hexDigitValue(digits[i]);
        const int low = hexDigitValue(digits[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

std::string secretFromPasswordLine(std::string_view value)
{
    // This is checked before the 0x form, so the quoted secret "0x41" is returned as those four
    // characters.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return std::string(value.substr(1, value.size() - 2));
    if (value.starts_with("0x")) {
        std::string_view rest = value.substr(2);
        std::size_t end = 0;
        while (end < rest.size() && hexDigitValue(rest[end]) >= 0)
            ++end;
        // Only a space may end the hex digits; that space is where the quoted text of the hex form
        // begins, and that text is ignored.
        if (end < rest.size() && rest[end] != ' ')
            return {};
        return decodeHex(rest.substr(0, end)).value_or(std::string());
    }
    return {};
}

} // namespace

std::string formatSecurityValue(std::string_view bytes)
{
    // No bytes at all are printable, so an empty value is shown as "".
    bool printable = true;
    for (char byte : bytes)
        printable = printable && isPrintable(static_cast<unsigned char>(byte));
    if (printable)
        return '"' + std::string(bytes) + '"';

    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex = "0x";
    std::string text;
    for (char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        hex.push_back(kHex[value >> 4]);
        hex.push_back(kHex[value & 0x0f]);
        if (value == '"' || value == '\\') {
            text.push_back('\\');
            text.push_back(byte);
        } else if (isPrintable(value)) {
            text.push_back(byte);
        } else {
            text.push_back('\\');
            // Three octal digits, high first: byte 0x0A becomes \012, since 10>>6 is 0, (10>>3)&7
            // is 1 and 10&7 is 2.
            text.push_back(static_cast<char>('0' + (value >> 6)));
            text.push_back(static_cast<char>('0' + ((value >> 3) & 7)));
            text.push_back(static_cast<char>('0' + (value & 7)));
        }
    }
    return hex + "  \"" + text + '"';
}

std::string securityPasswordLine(std::string_view secret)
{
    return std::string(kPasswordPrefix) + formatSecurityValue(secret) + '\n';
}

std::string secretFromSecurityOutput(std::string_view output)
{
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string_view::npos)
            end = output.size();
        const std::string_view line = output.substr(start, end - start);
        if (line.starts_with(kPasswordPrefix))
            return secretFromPasswordLine(line.substr(kPasswordPrefix.size()));
        // Moving past the line feed; at the end of the output this steps past size() and ends the
        // loop.
        start = end + 1;
    }
    return {};
}

} // namespace vpn
