#pragma once

#include <string>
#include <vector>

namespace vpn {

/// A record of a list: named text properties that a table edits by key.
class ListEntry
{
public:
    virtual ~ListEntry() = default;

    /// The keys of the record, in the order a table shows them.
    virtual std::vector<std::string> keys() const = 0;
    /// The text under `key`; "" for an unknown key.
    virtual std::string valueForKey(const std::string &key) const = 0;
    /// Sets the text under `key`; false for an unknown key.
    virtual bool setValueForKey(const std::string &key, const std::string &value) = 0;
};

} // namespace vpn
