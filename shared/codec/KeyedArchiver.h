#pragma once

#include "PlistValue.h"

#include <optional>

namespace vpn {

/// Writes values as the platform's keyed archive: a binary property list with
/// "$archiver" = "NSKeyedArchiver", "$version" = 100000, "$top" = {"root": UID} and the
/// object table "$objects", whose entry 0 is "$null".
///
/// Strings, integers, reals, booleans and data stand inline in the object table, and
/// equal ones are stored once. Dictionaries are NSDictionary objects ("NS.keys" and
/// "NS.objects", lists of UIDs, keys in sorted order), arrays NSArray objects
/// ("NS.objects"), dates NSDate objects ("NS.time", seconds since 2001), null an NSNull
/// object. Each class record ("$classname", "$classes") is stored once. A string equal
/// to "$null" is written as an NSMutableString object ("NS.string") so that no reader
/// can take it for the null marker.
class KeyedArchiver
{
public:
    /// The archive of value as its root object; nothing when value holds a UID, a string
    /// the binary form cannot hold (see PropertyList), or nesting deeper than
    /// kMaxNestingDepth.
    static std::optional<Bytes> archivedDataWithRootObject(const PlistValue &value);

    /// The archive as a property-list value, before encoding; for inspection and tests.
    static std::optional<PlistValue> archiveTree(const PlistValue &value);
};

} // namespace vpn
