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

void KYConfiguratorMain::btChangeStatusVPN(Sender)
{
    changeStatusVPN();
}

void KYConfiguratorMain::changeStatusVPN()
{
    // Filled in when service control lands.
}

void KYConfiguratorMain::menuStartVPN(Sender)
{
    outlets.runVpnButton.setSelectedSegment(0);
    changeStatusVPN();
}

void KYConfiguratorMain::menuStopVPN(Sender)
{
    outlets.runVpnButton.setSelectedSegment(1);
    changeStatusVPN();
}

} // namespace tarnwick
