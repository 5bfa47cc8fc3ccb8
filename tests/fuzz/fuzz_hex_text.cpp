// The marked hex text reader: any text is refused or gives bytes whose hex text
// reads back to the same bytes.
#include "AesCipher.h"
#include "FuzzCheck.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto bytes = vpn::AesCipher::DataFromStringWithHexBytes(
        std::string_view(reinterpret_cast<const char *>(data), size));
    if (!bytes)
        return 0;
    FUZZ_CHECK(bytes->size() <= size / 2);
    const std::string text = vpn::AesCipher(*bytes).stringWithHexBytes();
    FUZZ_CHECK(vpn::AesCipher::DataFromStringWithHexBytes(text) == bytes);
    return 0;
}
