#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vpn {

/// Class code of a generic password.
inline constexpr std::string_view kGenericPasswordClass = "genp";

/// Who may read an item's data without asking: a description and the absolute
/// paths of the trusted programs, in order. On Linux the file's mode is what
/// keeps others out; the list records the intent and travels with the item.
struct KeychainAccess
{
    std::string description;
    std::vector<std::string> trustedReaders;

    bool operator==(const KeychainAccess &) const = default;
};

/// One keychain item. Every text is a byte string, kept exactly as given.
struct KeychainItem
{
    std::string itemClass{kGenericPasswordClass};
    std::string label;
    std::string service;
    std::string account;
    std::string data;
    KeychainAccess access;

    bool operator==(const KeychainItem &) const = default;
};

} // namespace vpn
