/*
 * Builds the controls of each protocol in the protocol table at construction, in that table's
 * order, and finds them again by service key. Each protocol's caution label takes the protocol's
 * caution text and starts hidden. A listener on the enabled box then shows the caution only while
 * the box is on and the text is not empty.
 */
#include "ServerConfiguratorControls.h"

#include "VpnProtocols.h"

#include <stdexcept>

namespace tarnwick {

ServerConfiguratorControls::ServerConfiguratorControls()
{
    for (const vpn::VpnProtocol *protocol : vpn::vpnProtocols()) {
        ServiceControls &service = services.emplace_back(*protocol);
        service.caution.setStringValue(std::string(protocol->caution()));
        service.caution.setHidden(true);
        // However the box changed (a person, a read, a command), the caution follows.
        service.enabled.addListener([&service] {
            service.caution.setHidden(!service.enabled.isOn() ||
                                      service.caution.stringValue().empty());
        });
    }
}

ServiceControls &ServerConfiguratorControls::service(std::string_view serviceKey)
{
    for (ServiceControls &controls : services) {
        if (controls.protocol.serviceKey() == serviceKey)
            return controls;
    }
    // An unknown key throws, never returns a default.
    throw std::out_of_range("no protocol has the service key " + std::string(serviceKey));
}

const ServiceControls &ServerConfiguratorControls::service(std::string_view serviceKey) const
{
    return const_cast<ServerConfiguratorControls *>(this)->service(serviceKey);
}

} // namespace tarnwick
