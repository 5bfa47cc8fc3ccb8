// The machine's public and local addresses.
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

} // namespace tarnwick
