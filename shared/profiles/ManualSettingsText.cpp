#include "ManualSettingsText.h"

#include "ProfileFormat.h"

namespace vpn {

namespace ManualSettingsText {

namespace {

std::string joined(const std::vector<std::string> &values)
{
    std::string text;
    for (const auto &value : values)
        text += (text.empty() ? "" : " ") + value;
    return text.empty() ? "(none)" : text;
}

} // namespace

std::optional<std::string> text(const ConnectionSettings &settings, std::string &)
{
    std::string text = "VPN connection settings\n" + std::string(kProfileTravelNote) + "\n\n";
    auto field = [&text](const std::string &name, const std::string &value) {
        text += name + ": " + value + "\n";
    };
    field("Name", settings.connectionName());
    if (settings.l2tp) {
        field("Type", "L2TP/IPSec PSK");
        field("Server address", settings.server);
        field("L2TP secret", "(not used)");
        field("IPSec identifier", "(not used)");
        field("IPSec pre-shared key", settings.sharedSecret);
    } else {
        field("Type", "PPTP");
        field("Server address", settings.server);
        field("PPP encryption (MPPE)", settings.mppe128 ? "on, 128-bit" : "on");
    }
    field("DNS search domains", joined(settings.searchDomains));
    field("DNS servers", joined(settings.dnsServers));
    field("Username", settings.user);
    field("Password", settings.password);
    return text;
}

} // namespace ManualSettingsText

} // namespace vpn
