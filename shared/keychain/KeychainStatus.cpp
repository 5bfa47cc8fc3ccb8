/*
 * Gives the English message for each keychain status code; the messages do not depend on locale.
 */
#include "KeychainStatus.h"

namespace vpn {

const char *keychainStatusText(int status)
{
    switch (status) {
    case kKeychainSuccess:
        return "No error.";
    case kKeychainItemNotFound:
        return "The specified item could not be found in the keychain.";
    case kKeychainCannotRead:
        return "The keychain file could not be read.";
    case kKeychainDamaged:
        return "The keychain file is damaged or not a keychain.";
    case kKeychainNoSuchFolder:
        return "The folder of the keychain does not exist.";
    case kKeychainLockFailed:
        return "The keychain could not be locked for writing.";
    case kKeychainWriteFailed:
        return "The keychain could not be written.";
    case kKeychainInvalidItem:
        return "The item is malformed.";
    case kKeychainDuplicateItem:
        return "The specified item already exists in the keychain.";
    case kKeychainReadOnly:
        return "The keychain was opened for reading only.";
    case kKeychainInvalidReader:
        return "A trusted application path is not valid.";
    // Any value not listed, for example a positive one, gets a general message instead of an empty
    // string.
    default:
        return "Unknown keychain error.";
    }
}

} // namespace vpn
