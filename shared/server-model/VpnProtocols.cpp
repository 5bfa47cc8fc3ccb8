/*
 * Owns one instance of each protocol and the table that points to them in settings order. It
 * answers lookups by service key and by case-blind label, and merges the protocols' forwarded
 * ports. VpnProtocol's default readOptions, which reads nothing, is defined here too.
 */
#include "VpnProtocols.h"

#include "Ikev2Protocol.h"
#include "L2tpProtocol.h"
#include "PptpProtocol.h"
#include "XauthProtocol.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vpn {

void VpnProtocol::readOptions(const PlistValue &, ServiceSettings &) const {}

namespace {

const L2tpProtocol kL2tp;
const PptpProtocol kPptp;
const Ikev2Protocol kIkev2;
const XauthProtocol kXauth;

// The table: one line per protocol, in the order the settings list them.
constexpr std::array<const VpnProtocol *, 4> kProtocols{&kL2tp, &kPptp, &kIkev2, &kXauth};

// ranges::equal with two ranges also requires equal length; bytes pass through unsigned char so
// that toupper gets a valid argument.
bool sameLetters(std::string_view a, std::string_view b)
{
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::toupper(x) == std::toupper(y); });
}

} // namespace

std::span<const VpnProtocol *const> vpnProtocols()
{
    return kProtocols;
}

const VpnProtocol *vpnProtocolForService(std::string_view serviceKey)
{
    for (const VpnProtocol *protocol : kProtocols) {
        if (protocol->serviceKey() == serviceKey)
            return protocol;
    }
    return nullptr;
}

std::vector<int> forwardedPortNumbers()
{
    std::vector<int> numbers;
    for (const VpnProtocol *protocol : kProtocols) {
        for (const ForwardedPort &port : protocol->forwardedPorts())
            numbers.push_back(port.number);
    }
    std::ranges::sort(numbers);
    // unique only drops adjacent repeats, hence the sort first: L2TP's 500 and 4500 and XAuth's
    // same two collapse to one of each.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

const VpnProtocol *vpnProtocolForLabel(std::string_view label)
{
    for (const VpnProtocol *protocol : kProtocols) {
        if (sameLetters(protocol->label(), label))
            return protocol;
    }
    return nullptr;
}

} // namespace vpn
