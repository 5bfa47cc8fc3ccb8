#pragma once

#include "ClientTable.h"

#include <string>
#include <vector>

namespace vpn::simulator {

/// The numeric routing table in the layout of the BSD `netstat -rn`: a few fixed
/// routes of an ordinary host (default via a gateway on eth0, loopback on lo0), and
/// for each connected client, on its interface pppN, a line "default <address> ..."
/// and a host route to it. Only the clients' default lines hold both "default" and
/// "ppp", and their second column is the client's address: the server agent counts
/// and names connections from exactly that.
std::string routingTable(const std::vector<ConnectedClient> &clients);

} // namespace vpn::simulator
