#pragma once

namespace vpn {

/// Status codes of the keychain store. 0 is success; every failure is negative.
/// The tool prints them in its messages, so their values never change.
inline constexpr int kKeychainSuccess = 0;
/// No item matches the search, or the reference names no item.
inline constexpr int kKeychainItemNotFound = -25300;
/// The keychain file exists but cannot be read (permissions, not a regular file, I/O error).
inline constexpr int kKeychainCannotRead = -26001;
/// The file is not a keychain this store can read (damaged or foreign). It is never overwritten.
inline constexpr int kKeychainDamaged = -26002;
/// The folder that should hold the keychain file does not exist.
inline constexpr int kKeychainNoSuchFolder = -26003;
/// The writers' lock beside the keychain file could not be created or taken.
inline constexpr int kKeychainLockFailed = -26004;
/// The new content could not be written; the file on disk is unchanged.
inline constexpr int kKeychainWriteFailed = -26005;
/// The item is malformed: its class is not a four-byte code.
inline constexpr int kKeychainInvalidItem = -26006;
/// An item of the same class, service and account is already there.
inline constexpr int kKeychainDuplicateItem = -26007;
/// A change was asked of a keychain opened for reading only.
inline constexpr int kKeychainReadOnly = -26008;
/// A trusted reader's program path could not be determined or is not absolute.
inline constexpr int kKeychainInvalidReader = -26009;

/// A short English description of a status code, for error messages.
const char *keychainStatusText(int status);

} // namespace vpn
