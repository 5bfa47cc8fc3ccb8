// The marked hex text reader: any text is refused or gives bytes whose hex text
// reads back to the same bytes.
#include "FuzzCheck.h"
#include "KYDataCripto.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto bytes = vpn::KYDataCripto::DataFromStringWithHexBytes(
        std::string_view(reinterpret_cast<const char *>(data), size));
    if (!bytes)
        return 0;
    FUZZ_CHECK(bytes->size() <= size / 2);
    const std::string text = vpn::KYDataCripto(*bytes).stringWithHexBytes();
    FUZZ_CHECK(vpn::KYDataCripto::DataFromStringWithHexBytes(text) == bytes);
    return 0;
}
