#include "Ipv4Address.h"

namespace vpn::vpnd {

std::optional<Ipv4Address> Ipv4Address::parse(std::string_view text)
{
    std::uint32_t result = 0;
    std::size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return std::nullopt;
            ++pos;
        }
        const std::size_t start = pos;
        unsigned value = 0;
        // At most three digits are taken, so "1234.0.0.1" stops after "123" and then fails for
        // want of a dot. "256" fails the range check and "01" the leading-zero check, while "0"
        // alone passes.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3) {
            value = value * 10 + static_cast<unsigned>(text[pos] - '0');
            ++pos;
        }
        const std::size_t digits = pos - start;
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0'))
            return std::nullopt;
        result = (result << 8) | value;
    }
    if (pos != text.size())
        return std::nullopt;
    return Ipv4Address{result};
}

std::string Ipv4Address::toString() const
{
    return std::to_string(value >> 24) + '.' + std::to_string((value >> 16) & 0xff) + '.' +
           std::to_string((value >> 8) & 0xff) + '.' + std::to_string(value & 0xff);
}

} // namespace vpn::vpnd
