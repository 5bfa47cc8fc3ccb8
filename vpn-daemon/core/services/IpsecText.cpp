/*
 * Hex-encodes bytes for swanctl.conf as 0x followed by two lowercase digits per byte, high nibble
 * first; "ab" gives 0x6162.
 */
#include "IpsecText.h"

namespace vpn::vpnd {

std::string ipsecHex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "0x";
    for (unsigned char c : bytes) {
        text.push_back(kDigits[c >> 4]);
        text.push_back(kDigits[c & 0xF]);
    }
    return text;
}

} // namespace vpn::vpnd
