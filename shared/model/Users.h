#pragma once

#include "ListEntry.h"

#include <string>

namespace vpn {

/// One VPN account of the account list: a user name and its password.
/// A record made without values holds "User" and "Password"; the server
/// configurator's list names and fills its new records itself.
class Users : public ListEntry
{
public:
    Users() = default;
    Users(std::string user, std::string password)
        : m_user(std::move(user)), m_password(std::move(password))
    {
    }

    const std::string &user() const { return m_user; }
    void setUser(const std::string &user) { m_user = user; }
    const std::string &password() const { return m_password; }
    void setPassword(const std::string &password) { m_password = password; }

    std::vector<std::string> keys() const override { return {"user", "password"}; }
    std::string valueForKey(const std::string &key) const override;
    bool setValueForKey(const std::string &key, const std::string &value) override;

private:
    std::string m_user = "User";
    std::string m_password = "Password";
};

} // namespace vpn
