// The machine's public and local addresses, and the configurator ID.
#include "KYConfiguratorMain.h"

namespace tarnwick {

void KYConfiguratorMain::getPublicAddressTimer()
{
    // Filled in when the address look-ups land.
}

void KYConfiguratorMain::getLocalAddressTimer()
{
    // Filled in when the address look-ups land.
}

void KYConfiguratorMain::readIDVpnFromFile()
{
    // Filled in when the configurator ID lands.
}

} // namespace tarnwick
