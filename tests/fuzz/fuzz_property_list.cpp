// The property-list reader on untrusted bytes, and the writers on whatever it accepts.
#include "FuzzCheck.h"
#include "PropertyList.h"

#include <cmath>

namespace {

// The binary form keeps dates to the microsecond; compare them at that precision.
vpn::PlistValue toMicroseconds(const vpn::PlistValue &value)
{
    if (const auto date = value.asDate()) {
        const double rounded = std::round(date->secondsSinceReferenceDate * 1e6) / 1e6;
        return vpn::PlistDate{rounded == 0 ? 0.0 : rounded};
    }
    if (const auto *array = value.asArray()) {
        vpn::PlistValue::Array items;
        for (const auto &item : *array)
            items.push_back(toMicroseconds(item));
        return items;
    }
    if (const auto *dict = value.asDictionary()) {
        vpn::PlistValue::Dictionary entries;
        for (const auto &[key, item] : *dict)
            entries.emplace(key, toMicroseconds(item));
        return entries;
    }
    return value;
}

} // namespace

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
        FUZZ_CHECK(again &&
                   toMicroseconds(*again).debugString() == toMicroseconds(*value).debugString());
    }
    (void)vpn::PropertyList::write(*value, vpn::PropertyList::Format::Xml);
    return 0;
}
