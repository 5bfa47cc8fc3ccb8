// The property-list reader on untrusted bytes, and the writers on whatever it accepts.
#include "FuzzCheck.h"
#include "PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto value = vpn::PropertyList::read(std::span(data, size));
    if (!value)
        return 0;
    FUZZ_CHECK(value->depth() <= vpn::kMaxNestingDepth + 1);
    // What the binary writer accepts must read back as the same value. debugString
    // compares reals by their digits, so NaN counts as equal to itself.
    if (const auto binary = vpn::PropertyList::write(*value, vpn::PropertyList::Format::Binary)) {
        const auto again = vpn::PropertyList::read(*binary);
        FUZZ_CHECK(again && again->debugString() == value->debugString());
    }
    (void)vpn::PropertyList::write(*value, vpn::PropertyList::Format::Xml);
    return 0;
}
