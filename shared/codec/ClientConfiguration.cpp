/*
 * Builds a ClientConfiguration from a decoded archive root by reading fixed key paths through
 * nested dictionaries. Reader hands back an empty value or nullptr for an entry of the wrong kind
 * and records the failure in its shared ok flag, so reads can be chained without checks in
 * between. fromRoot checks that flag once, at the end. A missing dictionary becomes nullptr and
 * passes down the chain, so every read below it comes back empty without failing. fromText only
 * decodes the text under the ID and hands the root to fromRoot.
 */
#include "ClientConfiguration.h"
#include "SettingsKeys.h"

#include "ClientConfigurationText.h"

namespace vpn {

namespace {

/// Reading stops at the first entry of the wrong kind.
class Reader
{
public:
    // No method sets ok back to true. After one failed read, fromRoot returns nothing even if
    // every later read succeeds.
    bool ok = true;

    /// The dictionary under key; nullptr when absent (or after a failure).
    const PlistValue *dictionary(const PlistValue *parent, std::string_view key)
    {
        // A null parent counts as an absent entry. This is how a missing or wrong-kind dictionary
        // higher up turns the reads below it into empty results.
        const PlistValue *value = parent ? parent->find(key) : nullptr;
        if (value && !value->isDictionary()) {
            ok = false;
            return nullptr;
        }
        return value;
    }

    std::string string(const PlistValue *parent, std::string_view key)
    {
        const PlistValue *value = parent ? parent->find(key) : nullptr;
        if (!value)
            return {};
        if (!value->isString()) {
            ok = false;
            return {};
        }
        return *value->asString();
    }

    std::vector<std::string> strings(const PlistValue *parent, std::string_view key)
    {
        std::vector<std::string> result;
        const PlistValue *value = parent ? parent->find(key) : nullptr;
        if (!value)
            return result;
        if (!value->isArray()) {
            ok = false;
            return result;
        }
        for (const auto &entry : *value->asArray()) {
            if (!entry.isString()) {
                ok = false;
                // The partial list is dropped; ok is already false, so the caller throws the
                // result away anyway.
                return {};
            }
            result.push_back(*entry.asString());
        }
        return result;
    }
};

/// A number equal to 1, as the platform compares numbers: 1, 1.0 and true.
bool isNumberOne(const PlistValue *value)
{
    if (!value)
        return false;
    // Only an exact 1 counts: the integer 1, the real 1.0 or true. 0, 1.5, false and values of any
    // other kind give false.
    if (auto integer = value->asInteger())
        return *integer == 1;
    if (auto real = value->asReal())
        return *real == 1.0;
    if (auto boolean = value->asBoolean())
        return *boolean;
    return false;
}

} // namespace

std::optional<ClientConfiguration> ClientConfiguration::fromRoot(const PlistValue &root)
{
    if (!root.isDictionary())
        return std::nullopt;
    Reader read;
    ClientConfiguration c;
    c.sharedSecret = read.string(&root, vpn::keys::kSharedSecret);
    c.ipPublicAddress = read.string(&root, vpn::keys::kIpPublicAddress);
    c.caCertificate = read.string(&root, vpn::keys::kCaCertificate);

    const PlistValue *settings = read.dictionary(&root, vpn::keys::kSettingDic);
    c.activeServers = read.strings(settings, vpn::keys::kActiveServers);
    const PlistValue *servers = read.dictionary(settings, vpn::keys::kServers);
    const PlistValue *pptp = read.dictionary(servers, vpn::keys::kPptpService);
    const PlistValue *ppp = read.dictionary(pptp, vpn::keys::kPPP);
    // A missing PPP dictionary, or a missing key inside it, leaves the flag off.
    c.mppeKeySize128 = isNumberOne(ppp ? ppp->find(vpn::keys::kMPPEKeySize128) : nullptr);
    bool offerRead = false;
    // The dictionaries are looked up for every service, even after DNS has been taken. So if L2TP
    // has DNS and IKEv2 stores "DNS" as a string, ok turns false and the whole configuration is
    // refused.
    for (const char *service :
         {vpn::keys::kL2tpService, vpn::keys::kIkev2Service, vpn::keys::kXauthService}) {
        const PlistValue *dns = read.dictionary(read.dictionary(servers, service), vpn::keys::kDNS);
        if (dns && !offerRead) {
            offerRead = true;
            c.dnsServers = read.strings(dns, vpn::keys::kOfferedServerAddresses);
            c.searchDomains = read.strings(dns, vpn::keys::kOfferedSearchDomains);
        }
    }
    for (const char *service : {vpn::keys::kIkev2Service, vpn::keys::kXauthService}) {
        const PlistValue *ipsec =
            read.dictionary(read.dictionary(servers, service), vpn::keys::kIPSec);
        // The IPSec dictionaries of both services are still checked for kind. An IKEv2
        // LocalIdentifier that is present but empty lets the XAuth one take its place.
        if (c.serverName.empty())
            c.serverName = read.string(ipsec, vpn::keys::kLocalIdentifier);
    }

    // usersArray is read directly rather than through Reader, so a wrong kind here fails at once.
    // An account without a user or password key gets "" for it.
    if (const PlistValue *users = root.find(vpn::keys::kUsersArray)) {
        if (!users->isArray())
            return std::nullopt;
        for (const auto &account : *users->asArray()) {
            if (!account.isDictionary())
                return std::nullopt;
            c.accounts.push_back({read.string(&account, vpn::keys::kUser),
                                  read.string(&account, vpn::keys::kPassword)});
        }
    }
    if (!read.ok)
        return std::nullopt;
    return c;
}

std::optional<ClientConfiguration> ClientConfiguration::fromText(std::string_view text,
                                                                 std::string_view id)
{
    const auto root = ClientConfigurationText::decode(text, id);
    if (!root)
        return std::nullopt;
    return fromRoot(*root);
}

} // namespace vpn
