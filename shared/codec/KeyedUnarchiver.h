#pragma once

#include "PlistValue.h"

#include <optional>
#include <span>
#include <string_view>

namespace vpn {

/// Reads keyed archives: those KeyedArchiver writes and those the platform's own keyed
/// archiver writes (binary or XML property list).
///
/// Understood objects: inline strings, integers, reals, booleans and data; the classes
/// NSDictionary and NSMutableDictionary (string keys only), NSArray and NSMutableArray,
/// NSString and NSMutableString ("NS.string"), NSData and NSMutableData ("NS.data"),
/// NSDate ("NS.time") and NSNull; UID 0 is null. Shared objects decode to equal copies.
///
/// The input is treated as hostile. Any of these gives no result, promptly and with
/// nothing partly read: bytes that are no property list or no keyed archive, an object
/// index out of range, an object that contains itself, nesting deeper than
/// kMaxNestingDepth, shared objects that would expand beyond a size budget, a field of
/// the wrong type, a dictionary with a non-string or repeated key, and any other class
/// (NSURL, for one).
class KeyedUnarchiver
{
public:
    /// The object under "$top" key "root". An archive whose root is UID 0 gives a null value.
    static std::optional<PlistValue> unarchiveObjectWithData(std::span<const std::uint8_t> data);

    /// The object under the given "$top" key; nothing when the key is absent.
    static std::optional<PlistValue> decodeTopObject(std::span<const std::uint8_t> data,
                                                     std::string_view key);
};

} // namespace vpn
