// The privileged helper's input reader: any bytes are refused or give fields that
// encode back to exactly the same bytes.
#include "FuzzCheck.h"
#include "HelperFields.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto fields = vpn::decodeHelperFields(text);
    if (!fields)
        return 0;
    FUZZ_CHECK(vpn::encodeHelperFields(*fields) == text);
    return 0;
}
