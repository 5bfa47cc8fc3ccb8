#pragma once

#include <map>
#include <optional>
#include <string>

namespace vpn {

/// A program's user defaults: named texts and flags kept between runs.
class UserDefaults
{
public:
    virtual ~UserDefaults() = default;

    /// The stored text, or nothing when the key was never stored.
    virtual std::optional<std::string> stringForKey(const std::string &key) const = 0;
    virtual void setString(const std::string &key, const std::string &value) = 0;

    /// A missing value reads as false.
    virtual bool boolForKey(const std::string &key) const = 0;
    virtual void setBool(const std::string &key, bool value) = 0;

    virtual void removeKey(const std::string &key) = 0;
};

/// Defaults that live in memory only; for tests and for runs that must not touch
/// the user's settings.
class MemoryUserDefaults : public UserDefaults
{
public:
    std::optional<std::string> stringForKey(const std::string &key) const override
    {
        auto it = m_values.find(key);
        if (it == m_values.end())
            return std::nullopt;
        return it->second;
    }
    void setString(const std::string &key, const std::string &value) override
    {
        m_values[key] = value;
    }
    bool boolForKey(const std::string &key) const override
    {
        auto value = stringForKey(key);
        return value && (*value == "true" || *value == "1" || *value == "YES");
    }
    void setBool(const std::string &key, bool value) override
    {
        m_values[key] = value ? "true" : "false";
    }
    void removeKey(const std::string &key) override { m_values.erase(key); }

private:
    std::map<std::string, std::string> m_values;
};

} // namespace vpn
