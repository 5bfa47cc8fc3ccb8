/*
 * Keeps one empty file per connected IPsec client, named by its address, in a shared folder.
 * arrived and left create and remove that file, and links turns the folder back into route
 * entries, so the files alone hold the state between charon's hook calls and the route listing.
 */
#include "IpsecClients.h"

#include "AtomicFile.h"
#include "Ipv4Address.h"

#include <algorithm>

namespace vpn::vpnd {

bool IpsecClients::arrived(const std::string &address) const
{
    // Only an address becomes a file name: nothing else reaches the folder.
    const auto parsed = Ipv4Address::parse(address);
    // The address is parsed and written out again, so the file name is always the parsed address's
    // own text; anything that does not parse creates no folder and no file.
    if (!parsed || !vpn::createFolders(m_folder.string(), 0755))
        return false;
    return vpn::writeFileAtomically((m_folder / parsed->toString()).string(), "", 0644);
}

bool IpsecClients::left(const std::string &address) const
{
    const auto parsed = Ipv4Address::parse(address);
    std::error_code error;
    // False when the address does not parse, when no file by that name existed, or when removing
    // it failed.
    return parsed && std::filesystem::remove(m_folder / parsed->toString(), error);
}

std::vector<PointToPointLink> IpsecClients::links() const
{
    std::vector<PointToPointLink> links;
    std::error_code error;
    // A missing or unreadable folder leaves the list empty instead of throwing; files whose names
    // are not addresses are ignored.
    for (const auto &entry : std::filesystem::directory_iterator(m_folder, error)) {
        const std::string name = entry.path().filename().string();
        if (const auto address = Ipv4Address::parse(name))
            links.push_back({kInterface, {}, address->toString()});
    }
    std::ranges::sort(links, {}, &PointToPointLink::peer);
    return links;
}

} // namespace vpn::vpnd
