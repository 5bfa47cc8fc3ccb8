#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vpn {

using Bytes = std::vector<std::uint8_t>;

/// Deepest nesting of arrays and dictionaries that any reader or writer of this
/// module accepts. Deeper input is refused, so hostile data cannot exhaust the stack.
inline constexpr std::size_t kMaxNestingDepth = 512;

/// Character references an XML property list may hold; the suite's files hold a
/// handful, and the XML parser's cost grows with the square of their number.
inline constexpr std::size_t kMaxXmlReferences = 10000;

/// A point in time as property lists keep it: seconds since 2001-01-01 00:00:00 UTC.
struct PlistDate
{
    double secondsSinceReferenceDate = 0.0;
    friend bool operator==(const PlistDate &, const PlistDate &) = default;
};

/// A reference into the object table of a keyed archive (binary property lists
/// only; XML spells it as a dictionary with the single key "CF$UID").
struct PlistUid
{
    std::uint64_t value = 0;
    friend bool operator==(const PlistUid &, const PlistUid &) = default;
};

/// One property-list value: null, boolean, integer, real, string, data, date,
/// array, dictionary or UID. Values are plain data: copying copies the whole tree.
///
/// Strings hold UTF-8. Integers are 64-bit signed; an unsigned 64-bit integer of a
/// file reads as its two's-complement value. Dictionary keys are kept sorted, which
/// is also the order in which they are written.
class PlistValue
{
public:
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue, std::less<>>;

    enum class Type { Null, Boolean, Integer, Real, String, Data, Date, Array, Dictionary, Uid };

    PlistValue() = default;
    PlistValue(std::nullptr_t) {}
    PlistValue(bool value) : m_value(value) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) PlistValue(T value)
        : m_value(static_cast<std::int64_t>(value))
    {
    }
    PlistValue(double value) : m_value(value) {}
    PlistValue(const char *value) : m_value(std::string(value)) {}
    PlistValue(std::string_view value) : m_value(std::string(value)) {}
    PlistValue(std::string value) : m_value(std::move(value)) {}
    PlistValue(Bytes value) : m_value(std::move(value)) {}
    PlistValue(PlistDate value) : m_value(value) {}
    PlistValue(PlistUid value) : m_value(value) {}
    PlistValue(Array value) : m_value(std::move(value)) {}
    PlistValue(Dictionary value) : m_value(std::move(value)) {}

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    /// The value if it has that type, else nothing. No conversion between types.
    std::optional<bool> asBoolean() const;
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asReal() const;
    std::optional<PlistDate> asDate() const;
    std::optional<std::uint64_t> asUid() const;
    const std::string *asString() const;
    const Bytes *asData() const;
    const Array *asArray() const;
    Array *asArray();
    const Dictionary *asDictionary() const;
    Dictionary *asDictionary();

    /// The entry under key in this dictionary; nullptr when this is no dictionary
    /// or the key is absent.
    const PlistValue *find(std::string_view key) const;
    PlistValue *find(std::string_view key);

    /// Follows a path of dictionary keys, e.g. at({"Servers", "com.apple.ppp.l2tp", "IPv4"}).
    /// nullptr when a level is missing or is not a dictionary. An empty path gives this value.
    const PlistValue *at(std::initializer_list<std::string_view> path) const;
    PlistValue *at(std::initializer_list<std::string_view> path);

    /// Stores value under the path, creating missing dictionaries on the way. Returns
    /// false, changing nothing, when the path is empty or a level exists but is not a
    /// dictionary (this value included).
    bool setAt(std::initializer_list<std::string_view> path, PlistValue value);

    /// Depth of nesting: 0 for a scalar, 1 for a container of scalars, and so on.
    /// Stops counting at limit + 1, so a hostile tree costs no more than that.
    std::size_t depth(std::size_t limit = kMaxNestingDepth) const;

    friend bool operator==(const PlistValue &, const PlistValue &) = default;

    /// A compact one-line rendering for diagnostics and test messages.
    std::string debugString() const;
    friend std::ostream &operator<<(std::ostream &out, const PlistValue &value)
    {
        return out << value.debugString();
    }

private:
    // The order of the alternatives is the order of Type.
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, PlistDate, Array,
                 Dictionary, PlistUid>
        m_value;
};

} // namespace vpn
