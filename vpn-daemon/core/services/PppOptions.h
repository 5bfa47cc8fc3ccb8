#pragma once

#include "AddressPlan.h"

#include <string>

namespace vpn::vpnd {

/// What every PPP server of vpnd's tells pppd about one client link: MS-CHAPv2 only,
/// against the CHAP secrets, the DNS servers offered to clients, link checks. pppd
/// also reads the machine's /etc/ppp/options first, so everything the server relies
/// on is said here again rather than left to that file.
std::string pppServerOptions(const ServicePlan &plan);

} // namespace vpn::vpnd
