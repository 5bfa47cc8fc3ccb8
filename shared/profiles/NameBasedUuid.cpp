#include "NameBasedUuid.h"

#include <openssl/sha.h>

#include <array>
#include <cstdint>
#include <string>

namespace vpn {

namespace {

/// The suite's namespace for profile identities (a random UUID, fixed for good:
/// changing it would make every client import its profile a second time).
constexpr std::array<std::uint8_t, 16> kNamespace{0x5e, 0x1b, 0x7c, 0x42, 0x9d, 0x03, 0x4f, 0x6a,
                                                  0xb2, 0x18, 0xc4, 0x7e, 0x90, 0x2d, 0x31, 0xa5};

} // namespace

std::string nameBasedUuid(std::string_view name)
{
    std::string input(reinterpret_cast<const char *>(kNamespace.data()), kNamespace.size());
    input.append(name);
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char *>(input.data()), input.size(), digest);
    digest[6] = static_cast<unsigned char>((digest[6] & 0x0f) | 0x50); // version 5
    digest[8] = static_cast<unsigned char>((digest[8] & 0x3f) | 0x80); // RFC 4122 variant
    static const char *hex = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

} // namespace vpn
