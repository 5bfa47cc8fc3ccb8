// The keyed unarchiver straight on untrusted bytes, and the archiver on what it yields.
#include "FuzzCheck.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const auto value = vpn::KeyedUnarchiver::unarchiveObjectWithData(bytes);
    (void)vpn::KeyedUnarchiver::decodeTopObject(bytes, "$0");
    if (!value)
        return 0;
    if (const auto archive = vpn::KeyedArchiver::archivedDataWithRootObject(*value)) {
        const auto again = vpn::KeyedUnarchiver::unarchiveObjectWithData(*archive);
        FUZZ_CHECK(again && again->debugString() == value->debugString());
    }
    return 0;
}
