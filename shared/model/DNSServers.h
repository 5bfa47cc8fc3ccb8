/*
 * A DNS server address as a list entry, whose single field the generic key interface reads and
 * writes under the key "dnsServer".
 */
#pragma once

#include "ListEntry.h"

#include <string>

namespace vpn {

/// One DNS server address offered to VPN clients.
class DNSServers : public ListEntry
{
public:
    DNSServers() = default;
    explicit DNSServers(std::string dnsServer) : m_dnsServer(std::move(dnsServer)) {}

    const std::string &dnsServer() const { return m_dnsServer; }
    void setDnsServer(const std::string &dnsServer) { m_dnsServer = dnsServer; }

    std::vector<std::string> keys() const override { return {"dnsServer"}; }
    std::string valueForKey(const std::string &key) const override
    {
        // Any other key reads as an empty string.
        return key == "dnsServer" ? m_dnsServer : std::string();
    }
    bool setValueForKey(const std::string &key, const std::string &value) override
    {
        // An unknown key is refused with false and leaves the address unchanged.
        if (key != "dnsServer")
            return false;
        m_dnsServer = value;
        return true;
    }

private:
    // The address a record made without a value holds.
    std::string m_dnsServer = "192.168.1.1";
};

} // namespace vpn
