#pragma once

#include "KeychainItem.h"

#include <optional>
#include <string>

namespace vpn {

/// The keychain tool's three operations on the IPSec shared secret of the L2TP
/// service: a generic password with service and label "com.apple.net.racoon" and
/// account "com.apple.ppp.l2tp". Every message goes to standard output, with the
/// store's status code (KeychainStatus.h) in it; nothing else is printed.
class SharedSecretKeychain
{
public:
    /// Replaces the first item with the service by one holding secret, in one
    /// write: if anything fails, the keychain on disk is left as it was.
    /// Messages: "Couldn't get system keychain: %d" (cannot open or lock),
    /// those of getAccessRef(), "Error: Unable to delete original keychain item: %d",
    /// "Error creating keychain item: %d" (item refused or file not written).
    void addKeychainItem(const std::string &secret, const std::string &path);

    /// Prints the secret's bytes exactly, with no line feed; prints nothing when
    /// the path is empty, the keychain cannot be read or holds no such item.
    void getPasswordKey(const std::string &path);

    /// Deletes the first item with the service; silent whatever happens.
    void delKeychainItem(const std::string &path);

    /// The access object of a new item: description "com.apple.net.racoon" and the
    /// trusted readers, in order, this tool (its absolute path), the security
    /// reader beside it and "/usr/sbin/racoon". Nothing, after printing why, if a
    /// path cannot be determined.
    std::optional<KeychainAccess> getAccessRef();
};

} // namespace vpn
