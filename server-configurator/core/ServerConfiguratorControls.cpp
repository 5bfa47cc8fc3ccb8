#include "ServerConfiguratorControls.h"

#include "VpnProtocols.h"

#include <stdexcept>

namespace tarnwick {

ServerConfiguratorControls::ServerConfiguratorControls()
{
    for (const vpn::VpnProtocol *protocol : vpn::vpnProtocols())
        services.emplace_back(*protocol);
}

ServiceControls &ServerConfiguratorControls::service(std::string_view serviceKey)
{
    for (ServiceControls &controls : services) {
        if (controls.protocol.serviceKey() == serviceKey)
            return controls;
    }
    throw std::out_of_range("no protocol has the service key " + std::string(serviceKey));
}

const ServiceControls &ServerConfiguratorControls::service(std::string_view serviceKey) const
{
    return const_cast<ServerConfiguratorControls *>(this)->service(serviceKey);
}

} // namespace tarnwick
