/*
 * A search domain as a list entry, whose single field the generic key interface reads and writes
 * under the key "domain".
 */
#pragma once

#include "ListEntry.h"

#include <string>

namespace vpn {

/// One search domain offered to VPN clients.
class Domains : public ListEntry
{
public:
    Domains() = default;
    explicit Domains(std::string domain) : m_domain(std::move(domain)) {}

    const std::string &domain() const { return m_domain; }
    void setDomain(const std::string &domain) { m_domain = domain; }

    std::vector<std::string> keys() const override { return {"domain"}; }
    std::string valueForKey(const std::string &key) const override
    {
        // Any other key reads as an empty string.
        return key == "domain" ? m_domain : std::string();
    }
    bool setValueForKey(const std::string &key, const std::string &value) override
    {
        // An unknown key is refused with false and leaves the domain unchanged.
        if (key != "domain")
            return false;
        m_domain = value;
        return true;
    }

private:
    // The domain a record made without a value holds.
    std::string m_domain = "domain.com";
};

} // namespace vpn
