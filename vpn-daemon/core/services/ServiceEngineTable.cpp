#include "ServiceEngineTable.h"

#include "Ikev2Engines.h"
#include "L2tpEngines.h"
#include "PptpEngines.h"
#include "XauthEngines.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vpn::vpnd {

namespace {

const L2tpEngines kL2tp;
const PptpEngines kPptp;
[[maybe_unused]] const Ikev2Engines kIkev2;
[[maybe_unused]] const XauthEngines kXauth;

// The table: one line per protocol the daemon serves.
// IKEv2 and IPsec/XAuth join with their protocols in the settings' table.
constexpr std::array<const ServiceEngines *, 2> kEngines{&kL2tp, &kPptp};

} // namespace

std::span<const ServiceEngines *const> serviceEngines()
{
    return kEngines;
}

const ServiceEngines *serviceEnginesFor(std::string_view label)
{
    for (const ServiceEngines *engines : kEngines) {
        if (std::ranges::equal(engines->label(), label, [](unsigned char a, unsigned char b) {
                return std::toupper(a) == std::toupper(b);
            }))
            return engines;
    }
    return nullptr;
}

} // namespace vpn::vpnd
