/*
 * Reads and writes an account's two fields by the keys "user" and "password"; any other key reads
 * as empty and writes nothing.
 */
#include "Users.h"

namespace vpn {

std::string Users::valueForKey(const std::string &key) const
{
    if (key == "user")
        return m_user;
    if (key == "password")
        return m_password;
    return {};
}

bool Users::setValueForKey(const std::string &key, const std::string &value)
{
    if (key == "user")
        m_user = value;
    else if (key == "password")
        m_password = value;
    else
        return false;
    return true;
}

} // namespace vpn
