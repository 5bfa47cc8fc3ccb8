/*
 * Turns the remote-access property list into a ServerConfig. fromPlist checks the root, the
 * "Servers" dictionary and the "ActiveServers" list. It then hands each named entry to
 * readService, which picks the protocol from the entry's label and reads its server name, address
 * pool, session limit, DNS offer and MPPE setting. The first problem found ends the whole read
 * with a message that names the service, so a returned config holds only services that were read
 * in full. findByLabel later picks a service by protocol label in any case.
 */
#include "ServerConfig.h"
#include "SettingsKeys.h"
#include "VpnProtocols.h"

#include <algorithm>
#include <cctype>

namespace vpn::vpnd {

namespace {

// Upper-cases each byte with std::toupper; the cast to unsigned char keeps bytes above 127 from
// reaching toupper as negative values, which it does not accept.
std::string upper(std::string_view text)
{
    std::string result(text);
    std::ranges::transform(result, result.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

// The kind of service: the interface's SubType, or else the last part of its name.
std::string serviceLabel(const std::string &id, const PlistValue &entry)
{
    // A text SubType wins over the id: an entry with id "a.b.l2tp" and no SubType gives "L2TP",
    // and the same entry with SubType "pptp" gives "PPTP".
    if (const PlistValue *subType = entry.at({vpn::keys::kInterface, vpn::keys::kSubType})) {
        if (const std::string *text = subType->asString())
            return upper(*text);
    }
    // With no dot in the id, the whole id becomes the label.
    const std::size_t dot = id.rfind('.');
    return upper(dot == std::string::npos ? id : id.substr(dot + 1));
}

/// "neither L2TP nor PPTP", or "none of A, B, C": the protocols this server runs.
std::string protocolsNamed()
{
    const auto protocols = vpnProtocols();
    // Two labels L2TP and PPTP give "neither L2TP nor PPTP"; three give "none of A, B, C", with a
    // comma before every name but the first.
    if (protocols.size() == 2)
        return "neither " + std::string(protocols[0]->label()) + " nor " +
               std::string(protocols[1]->label());
    std::string names;
    for (const VpnProtocol *protocol : protocols)
        names += (names.empty() ? "" : ", ") + std::string(protocol->label());
    return "none of " + names;
}

// Refuses the entry at the first check that fails; the optional parts (session limit, DNS servers,
// search domains, MPPE) keep their defaults when their keys are absent.
Checked<ServiceConfig> readService(const std::string &id, const PlistValue &entry)
{
    using Result = Checked<ServiceConfig>;
    if (!entry.isDictionary())
        return Result::failure("service '" + id + "' is not a dictionary");

    ServiceConfig service;
    service.id = id;
    // A label that no protocol claims ends the read with a message listing the protocols this
    // server runs.
    const VpnProtocol *protocol = vpnProtocolForLabel(serviceLabel(id, entry));
    if (!protocol)
        return Result::failure("service '" + id + "' is " + protocolsNamed());
    // As the protocol spells it: the log lines and the hooks name it so.
    service.label = std::string(protocol->label());
    if (const PlistValue *name = entry.at({vpn::keys::kIPSec, vpn::keys::kLocalIdentifier})) {
        if (const std::string *text = name->asString())
            service.serverName = *text;
    }
    // Only protocols that ask for a server name require LocalIdentifier; a LocalIdentifier that is
    // present but not text counts as missing.
    if (protocol->needsServerName() && service.serverName.empty())
        return Result::failure("service '" + id +
                               "' has no server name (IPSec LocalIdentifier): the clients' name "
                               "for the server, which its certificate and identity carry");

    const PlistValue *rangesValue = entry.at({vpn::keys::kIPv4, vpn::keys::kDestAddressRanges});
    const PlistValue::Array *ranges = rangesValue ? rangesValue->asArray() : nullptr;
    if (!ranges || ranges->size() < 2 || ranges->size() % 2 != 0)
        return Result::failure("service '" + id +
                               "' has no address range (IPv4 DestAddressRanges needs a first "
                               "and a last address)");
    for (std::size_t i = 0; i < ranges->size(); i += 2) {
        const std::string *firstText = (*ranges)[i].asString();
        const std::string *lastText = (*ranges)[i + 1].asString();
        auto first = firstText ? Ipv4Address::parse(*firstText) : std::nullopt;
        auto last = lastText ? Ipv4Address::parse(*lastText) : std::nullopt;
        if (!first || !last)
            return Result::failure("service '" + id +
                                   "' has an address range that is not two dotted IPv4 "
                                   "addresses");
        if (*last < *first)
            return Result::failure("service '" + id + "' has an address range that ends (" +
                                   *lastText + ") before it starts (" + *firstText + ")");
        service.ranges.emplace_back(*first, *last);
    }

    if (const PlistValue *maximum = entry.at({vpn::keys::kServer, vpn::keys::kMaximumSessions})) {
        const auto count = maximum->asInteger();
        // A value that is present but is not an integer, or is below 1, is refused; an absent key
        // leaves 0.
        if (!count || *count < 1)
            return Result::failure("service '" + id +
                                   "' has a MaximumSessions that is not a positive integer");
        service.maximumSessions = *count;
    }

    if (const PlistValue *servers =
            entry.at({vpn::keys::kDNS, vpn::keys::kOfferedServerAddresses})) {
        const PlistValue::Array *list = servers->asArray();
        // A DNS list that is not a list, or any item in it that is not an address, fails the whole
        // service.
        if (!list)
            return Result::failure("service '" + id + "' has DNS servers that are not a list");
        for (const PlistValue &item : *list) {
            const std::string *text = item.asString();
            auto address = text ? Ipv4Address::parse(*text) : std::nullopt;
            if (!address)
                return Result::failure("service '" + id +
                                       "' offers a DNS server that is not a dotted IPv4 address");
            service.dnsServers.push_back(*address);
        }
    }
    if (const PlistValue *domains = entry.at({vpn::keys::kDNS, vpn::keys::kOfferedSearchDomains})) {
        // Search domains are taken leniently: a value that is not a list, and items that are not
        // text, are passed over without error.
        if (const PlistValue::Array *list = domains->asArray()) {
            for (const PlistValue &item : *list) {
                if (const std::string *text = item.asString())
                    service.searchDomains.push_back(*text);
            }
        }
    }
    if (const PlistValue *keySize = entry.at({vpn::keys::kPPP, vpn::keys::kMPPEKeySize128}))
        service.mppe128 = keySize->asInteger() == std::optional<std::int64_t>(1);
    return service;
}

} // namespace

// Walks ActiveServers in order, so the services keep that order.
Checked<ServerConfig> ServerConfig::fromPlist(const PlistValue &root)
{
    using Result = Checked<ServerConfig>;
    if (!root.isDictionary())
        return Result::failure("the remote-access settings are not a dictionary");
    const PlistValue *servers = root.find(vpn::keys::kServers);
    if (!servers || !servers->isDictionary())
        return Result::failure("the remote-access settings have no \"Servers\" dictionary");
    const PlistValue *activeValue = root.find(vpn::keys::kActiveServers);
    const PlistValue::Array *active = activeValue ? activeValue->asArray() : nullptr;
    if (!active)
        return Result::failure("the remote-access settings have no \"ActiveServers\" list");
    if (active->empty())
        return Result::failure("no service is active (\"ActiveServers\" is empty)");

    ServerConfig config;
    for (const PlistValue &name : *active) {
        const std::string *id = name.asString();
        if (!id)
            return Result::failure("\"ActiveServers\" holds an entry that is not a text");
        const PlistValue *entry = servers->find(*id);
        if (!entry)
            return Result::failure("\"ActiveServers\" names '" + *id +
                                   "', which \"Servers\" does not hold");
        // An id listed twice in ActiveServers is read once, at its first place; later repeats are
        // skipped before readService runs.
        const bool seen = std::ranges::any_of(config.services,
                                              [&](const ServiceConfig &s) { return s.id == *id; });
        if (seen)
            continue;
        auto service = readService(*id, *entry);
        // One bad service fails the whole config and carries that service's message.
        if (!service)
            return Result::failure(service.error());
        config.services.push_back(std::move(service.value()));
    }
    return config;
}

const ServiceConfig *ServerConfig::findByLabel(std::string_view label) const
{
    // Both sides are upper-cased, so "l2tp" finds a service labelled "L2TP"; when several match,
    // the first in ActiveServers order wins.
    const std::string wanted = upper(label);
    for (const auto &service : services) {
        if (upper(service.label) == wanted)
            return &service;
    }
    return nullptr;
}

} // namespace vpn::vpnd
