/*
 * Turns a property-list value tree into the table of a keyed archive. Encoder walks the value
 * depth-first and appends to one object table whose entry 0 is the null marker. A container
 * reserves its slot before its members are encoded and fills it afterwards. Scalars stand inline
 * and are shared by exact value. Class records are appended on first use and reused after that.
 * encode returns the table index of each value; archiveTree wraps the table in the archive header;
 * archivedDataWithRootObject writes that tree as a binary property list. Each Encoder serves one
 * archive, since takeObjects moves the table out.
 */
#include "KeyedArchiver.h"

#include "PropertyList.h"

#include <cstring>
#include <map>
#include <tuple>

namespace vpn {

namespace {

constexpr std::string_view kNullMarker = "$null";

class Encoder
{
public:
    // Entry 0 is always the marker, so every real object gets an index of 1 or more. The
    // unarchiver reads index 0 as null.
    Encoder() { m_objects.emplace_back(std::string(kNullMarker)); }

    std::optional<std::uint64_t> encode(const PlistValue &value, std::size_t depth)
    {
        // The root is at depth 0 and each container level adds one. Too deep a value fails the
        // whole archive.
        if (depth > kMaxNestingDepth)
            return std::nullopt;
        switch (value.type()) {
        // A UID in the input would be indistinguishable from a table reference, so it is refused.
        case PlistValue::Type::Uid:
            return std::nullopt;
        case PlistValue::Type::String:
            // An inline string equal to the marker would look like entry 0's null, so it is stored
            // as a string object instead.
            if (*value.asString() == kNullMarker)
                return wrapped("NSMutableString", {"NSMutableString", "NSString", "NSObject"},
                               "NS.string", value);
            return inlineScalar(value);
        case PlistValue::Type::Boolean:
        case PlistValue::Type::Integer:
        case PlistValue::Type::Real:
        case PlistValue::Type::Data:
            return inlineScalar(value);
        case PlistValue::Type::Date:
            return wrapped("NSDate", {"NSDate", "NSObject"}, "NS.time",
                           value.asDate()->secondsSinceReferenceDate);
        case PlistValue::Type::Null: {
            // NSNull objects are not shared: each null gets its own slot, and all of them point at
            // one class record.
            const auto index = reserve();
            const auto cls = classRecord("NSNull", {"NSNull", "NSObject"});
            m_objects[index] = PlistValue::Dictionary{{"$class", PlistUid{cls}}};
            return index;
        }
        case PlistValue::Type::Array: {
            // The container's slot comes first, then its members, then its class, the
            // order in which the platform's archiver fills the table.
            const auto index = reserve();
            PlistValue::Array refs;
            for (const auto &item : *value.asArray()) {
                // On failure, half-built entries stay in the table. This does no harm, because
                // archiveTree then returns nothing and the encoder is dropped.
                const auto ref = encode(item, depth + 1);
                if (!ref)
                    return std::nullopt;
                refs.emplace_back(PlistUid{*ref});
            }
            const auto cls = classRecord("NSArray", {"NSArray", "NSObject"});
            m_objects[index] =
                PlistValue::Dictionary{{"$class", PlistUid{cls}}, {"NS.objects", std::move(refs)}};
            return index;
        }
        case PlistValue::Type::Dictionary: {
            // Worked order for {"a": 1} in a fresh encoder: 1 is the dictionary slot, 2 the key
            // "a", 3 the integer 1, 4 the NSDictionary class record. The two loops walk the same
            // dictionary, so keys[i] pairs with objects[i].
            const auto index = reserve();
            PlistValue::Array keys, objects;
            for (const auto &[key, item] : *value.asDictionary()) {
                const auto ref = encode(PlistValue(key), depth + 1);
                if (!ref)
                    return std::nullopt;
                keys.emplace_back(PlistUid{*ref});
            }
            for (const auto &[key, item] : *value.asDictionary()) {
                const auto ref = encode(item, depth + 1);
                if (!ref)
                    return std::nullopt;
                objects.emplace_back(PlistUid{*ref});
            }
            const auto cls = classRecord("NSDictionary", {"NSDictionary", "NSObject"});
            m_objects[index] = PlistValue::Dictionary{{"$class", PlistUid{cls}},
                                                      {"NS.keys", std::move(keys)},
                                                      {"NS.objects", std::move(objects)}};
            return index;
        }
        }
        return std::nullopt;
    }

    PlistValue::Array takeObjects() { return std::move(m_objects); }

private:
    std::uint64_t reserve()
    {
        m_objects.emplace_back();
        return m_objects.size() - 1;
    }

    // Scalars are shared by type and exact value (bit pattern for reals), so true and
    // 1, or 0.0 and -0.0, stay apart.
    std::uint64_t inlineScalar(const PlistValue &value)
    {
        // The type byte at the front keeps values of different types apart when their bytes match.
        // Integers and reals add their raw bytes, so the key depends on the exact bit pattern.
        std::string key(1, static_cast<char>(value.type()));
        switch (value.type()) {
        case PlistValue::Type::Boolean:
            key += *value.asBoolean() ? '1' : '0';
            break;
        case PlistValue::Type::Integer: {
            const auto number = *value.asInteger();
            key.append(reinterpret_cast<const char *>(&number), sizeof number);
            break;
        }
        case PlistValue::Type::Real: {
            const auto number = *value.asReal();
            key.append(reinterpret_cast<const char *>(&number), sizeof number);
            break;
        }
        case PlistValue::Type::String:
            key += *value.asString();
            break;
        case PlistValue::Type::Data:
            key.append(value.asData()->begin(), value.asData()->end());
            break;
        default:
            break;
        }
        // The index is taken before the push, so it equals the position the new value lands in.
        const auto [it, added] = m_scalars.emplace(std::move(key), m_objects.size());
        if (added)
            m_objects.push_back(value);
        return it->second;
    }

    std::uint64_t wrapped(const char *className, std::initializer_list<const char *> classes,
                          const char *field, const PlistValue &content)
    {
        const auto index = reserve();
        const auto cls = classRecord(className, classes);
        m_objects[index] =
            PlistValue::Dictionary{{"$class", PlistUid{cls}}, {std::string(field), content}};
        return index;
    }

    std::uint64_t classRecord(const char *className, std::initializer_list<const char *> classes)
    {
        // Records are looked up by class name alone. A later call with the same name reuses the
        // first chain even if it passes a different one.
        const auto found = m_classes.find(className);
        if (found != m_classes.end())
            return found->second;
        PlistValue::Array chain;
        for (const char *name : classes)
            chain.emplace_back(name);
        m_objects.emplace_back(
            PlistValue::Dictionary{{"$classname", className}, {"$classes", std::move(chain)}});
        const std::uint64_t index = m_objects.size() - 1;
        m_classes.emplace(className, index);
        return index;
    }

    PlistValue::Array m_objects;
    std::map<std::string, std::uint64_t> m_scalars;
    std::map<std::string, std::uint64_t> m_classes;
};

} // namespace

std::optional<PlistValue> KeyedArchiver::archiveTree(const PlistValue &value)
{
    Encoder encoder;
    const auto root = encoder.encode(value, 0);
    if (!root)
        return std::nullopt;
    // The archiver name, the version and the "root" key are the same values KeyedUnarchiver checks
    // when reading.
    return PlistValue(PlistValue::Dictionary{
        {"$archiver", "NSKeyedArchiver"},
        {"$version", 100000},
        {"$top", PlistValue::Dictionary{{"root", PlistUid{*root}}}},
        {"$objects", encoder.takeObjects()},
    });
}

std::optional<Bytes> KeyedArchiver::archivedDataWithRootObject(const PlistValue &value)
{
    const auto tree = archiveTree(value);
    if (!tree)
        return std::nullopt;
    return PropertyList::write(*tree, PropertyList::Format::Binary);
}

} // namespace vpn
