/*
 * Keeps one static instance of each protocol's engines in a fixed array. serviceEngines exposes
 * the array in its order (L2TP, PPTP, IKEv2, IPsec), and serviceEnginesFor searches it by label.
 */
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
const Ikev2Engines kIkev2;
const XauthEngines kXauth;

// The table: one line per protocol the daemon serves.
constexpr std::array<const ServiceEngines *, 4> kEngines{&kL2tp, &kPptp, &kIkev2, &kXauth};

} // namespace

std::span<const ServiceEngines *const> serviceEngines()
{
    return kEngines;
}

const ServiceEngines *serviceEnginesFor(std::string_view label)
{
    for (const ServiceEngines *engines : kEngines) {
        // Compares letter by letter ignoring ASCII case, and lengths must match: "ikev2" finds
        // IKEv2, "IKE" finds nothing.
        if (std::ranges::equal(engines->label(), label, [](unsigned char a, unsigned char b) {
                return std::toupper(a) == std::toupper(b);
            }))
            return engines;
    }
    return nullptr;
}

} // namespace vpn::vpnd
