#pragma once

#include "KeychainItem.h"

#include <string>
#include <string_view>
#include <vector>

namespace vpn {

/// The bytes of a keychain file: a binary property list
///
///   { "Format": "vpn-suite keychain", "Version": 1,
///     "Items": [ { "Class": string (4 bytes), "Label": data, "Service": data,
///                  "Account": data, "Data": data,
///                  "Access": { "Description": data, "TrustedReaders": [ data, ... ] } } ] }
///
/// Every byte-string field is a data node, so any bytes (NUL, non-UTF-8) survive exactly.
std::string encodeKeychainFile(const std::vector<KeychainItem> &items);

/// Reads the bytes of a keychain file into items, in file order. No bytes at all
/// is an empty keychain. Anything else that is not exactly the layout above is
/// kKeychainDamaged, and items is left empty.
int decodeKeychainFile(std::string_view bytes, std::vector<KeychainItem> &items);

} // namespace vpn
