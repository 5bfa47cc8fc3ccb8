#include "ActiveRoutes.h"

namespace brisken {

namespace {

// awk's default field splitting: fields are separated by runs of blanks and tabs,
// and blanks at the start and end of the line are ignored.
std::string_view secondField(std::string_view line)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    size_t at = 0;
    for (int field = 1;; ++field) {
        while (at < line.size() && isBlank(line[at]))
            ++at;
        const size_t start = at;
        while (at < line.size() && !isBlank(line[at]))
            ++at;
        if (start == at)
            return {};
        if (field == 2)
            return line.substr(start, at - start);
    }
}

} // namespace

std::string activeRoutesText(std::string_view routingTable)
{
    std::string text;
    size_t start = 0;
    while (start < routingTable.size()) {
        size_t end = routingTable.find('\n', start);
        if (end == std::string_view::npos)
            end = routingTable.size();
        const std::string_view line = routingTable.substr(start, end - start);
        // PPP clients' links, and the IPsec clients vpnd lists over its ESP interface.
        if (line.find("default") != std::string_view::npos &&
            (line.find("ppp") != std::string_view::npos ||
             line.find("ipsec") != std::string_view::npos)) {
            text += secondField(line);
            text += ';';
        }
        start = end + 1;
    }
    return text;
}

std::vector<std::string> activeAddresses(std::string_view routesText)
{
    std::vector<std::string> addresses;
    if (routesText.empty())
        return addresses;
    const std::string_view rest = routesText.substr(0, routesText.size() - 1);
    size_t start = 0;
    for (;;) {
        const size_t end = rest.find(';', start);
        addresses.emplace_back(
            rest.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return addresses;
}

} // namespace brisken
