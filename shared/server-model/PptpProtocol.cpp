/*
 * Describes PPTP to the protocol table: its service key, its label, its warning text and the
 * single TCP port it needs. It also writes its MPPE key-size choice into the PPP options of its
 * service dictionary and reads it back out.
 */
#include "PptpProtocol.h"

#include "PppServiceDictionary.h"
#include "ServerSettings.h"
#include "SettingsKeys.h"

namespace vpn {

std::string_view PptpProtocol::serviceKey() const
{
    return keys::kPptpService;
}

std::string_view PptpProtocol::label() const
{
    return "PPTP";
}

std::string_view PptpProtocol::caution() const
{
    return "PPTP's encryption is broken: whoever records a session can read it. Windows 11, "
           "macOS since 10.12, iOS since 10 and Android since 12 no longer offer PPTP; use "
           "IKEv2 or L2TP.";
}

std::vector<ForwardedPort> PptpProtocol::forwardedPorts() const
{
    return {{1723, "TCP"}};
}

PlistValue PptpProtocol::serviceDictionary(const ServiceSettings &service,
                                           const ServerSettings &server) const
{
    // Exactly one of the two key-size flags is 1: mppe128 true writes 128 as 1 and 40 as 0, and
    // false writes the reverse.
    return pppServiceDictionary(
        service, server, label(),
        PlistValue::Dictionary{{keys::kCCPEnabled, 1},
                               {keys::kCCPProtocols, textArray({keys::kMPPE})},
                               {keys::kMPPEKeySize128, service.mppe128 ? 1 : 0},
                               {keys::kMPPEKeySize40, service.mppe128 ? 0 : 1}});
}

void PptpProtocol::readOptions(const PlistValue &entry, ServiceSettings &service) const
{
    const PlistValue *keySize = entry.at({keys::kPPP, keys::kMPPEKeySize128});
    // Only an explicit integer 1 under PPP's 128-bit key reads as true; a missing key, a
    // non-integer or 0 all fall back to 40-bit.
    service.mppe128 = keySize && keySize->asInteger() == std::optional<std::int64_t>(1);
}

} // namespace vpn
