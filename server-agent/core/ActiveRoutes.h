#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brisken {

/// What the shell pipeline
///     netstat -rn | grep default | grep ppp | awk '{printf $2";"}'
/// prints for a routing-table listing: the second column of every line holding both
/// "default" and "ppp", each followed by ";", all on one line. Done here on the
/// listing itself, so a status tick starts one program instead of a shell and four.
std::string activeRoutesText(std::string_view routingTable);

/// The active-address list from that text: empty for "", else the text without its
/// last character split at every ";" (so ";" alone gives one empty address).
std::vector<std::string> activeAddresses(std::string_view routesText);

} // namespace brisken
