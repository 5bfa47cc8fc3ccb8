// The server's configuration and the daemon's status.
#include "KYConfiguratorMain.h"

namespace tarnwick {

void KYConfiguratorMain::readParamSys()
{
    // Filled in when reading the server's installed configuration lands.
}

void KYConfiguratorMain::setControlVPN()
{
    // Filled in when service control lands.
}

} // namespace tarnwick
