/*
 * Reads, navigates, edits and prints a PlistValue held in a std::variant whose alternative index
 * is its Type. The typed accessors return a copy or a pointer only when the active alternative
 * matches. find, at and setAt walk dictionaries by key. depth and the debug renderer recurse over
 * arrays and dictionaries but stop at a fixed limit, so a deep tree cannot drive them without end.
 * The non-const overloads reuse the const ones.
 */
#include "PlistValue.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vpn {

// get_if yields null for any other alternative, so an integer 1 gives no boolean.
std::optional<bool> PlistValue::asBoolean() const
{
    if (const auto *v = std::get_if<bool>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<std::int64_t> PlistValue::asInteger() const
{
    if (const auto *v = std::get_if<std::int64_t>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<double> PlistValue::asReal() const
{
    if (const auto *v = std::get_if<double>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<PlistDate> PlistValue::asDate() const
{
    if (const auto *v = std::get_if<PlistDate>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<std::uint64_t> PlistValue::asUid() const
{
    if (const auto *v = std::get_if<PlistUid>(&m_value))
        return v->value;
    return std::nullopt;
}

// The pointer refers into this value and stays valid only while this alternative is active and the
// value lives.
const std::string *PlistValue::asString() const
{
    return std::get_if<std::string>(&m_value);
}
const Bytes *PlistValue::asData() const
{
    return std::get_if<Bytes>(&m_value);
}
const PlistValue::Array *PlistValue::asArray() const
{
    return std::get_if<Array>(&m_value);
}
PlistValue::Array *PlistValue::asArray()
{
    return std::get_if<Array>(&m_value);
}

const PlistValue::Dictionary *PlistValue::asDictionary() const
{
    return std::get_if<Dictionary>(&m_value);
}

PlistValue::Dictionary *PlistValue::asDictionary()
{
    return std::get_if<Dictionary>(&m_value);
}

// Dictionary uses std::less<>, so the string_view key is compared without building a std::string.
const PlistValue *PlistValue::find(std::string_view key) const
{
    const auto *dict = asDictionary();
    if (!dict)
        return nullptr;
    const auto it = dict->find(key);
    return it == dict->end() ? nullptr : &it->second;
}

// Reuses the const lookup; the result points into this non-const value.
PlistValue *PlistValue::find(std::string_view key)
{
    return const_cast<PlistValue *>(std::as_const(*this).find(key));
}

// An empty path returns this. A scalar met along the way ends the walk, since find gives null for
// it.
const PlistValue *PlistValue::at(std::initializer_list<std::string_view> path) const
{
    const PlistValue *node = this;
    for (const auto key : path) {
        node = node->find(key);
        if (!node)
            return nullptr;
    }
    return node;
}

PlistValue *PlistValue::at(std::initializer_list<std::string_view> path)
{
    return const_cast<PlistValue *>(std::as_const(*this).at(path));
}

bool PlistValue::setAt(std::initializer_list<std::string_view> path, PlistValue value)
{
    if (path.size() == 0)
        return false;
    // Check the whole path first so that a refusal leaves nothing half-created.
    const PlistValue *probe = this;
    // Every level that already exists must be a dictionary. The walk stops at the first missing
    // key, because everything below it will be created. On {"a": 5}, setAt({"a", "b"}, 1) meets 5
    // at the second level and returns false with nothing changed.
    for (const auto key : path) {
        if (!probe->isDictionary())
            return false;
        probe = probe->find(key);
        if (!probe)
            break;
    }
    PlistValue *node = this;
    std::size_t index = 0;
    for (const auto key : path) {
        // The dereference holds: existing levels were checked above, and created levels are
        // dictionaries.
        auto &dict = *node->asDictionary();
        auto it = dict.find(key);
        // The last key stores value, replacing any entry already there. Earlier keys descend,
        // inserting an empty dictionary where one is missing.
        if (++index == path.size()) {
            if (it == dict.end())
                dict.emplace(std::string(key), std::move(value));
            else
                it->second = std::move(value);
            return true;
        }
        if (it == dict.end())
            it = dict.emplace(std::string(key), Dictionary{}).first;
        node = &it->second;
    }
    return true;
}

// With no limit left, a container counts as 1 without its children being visited. Recursion is at
// most limit + 1 calls deep.
std::size_t PlistValue::depth(std::size_t limit) const
{
    if (limit == 0)
        return isArray() || isDictionary() ? 1 : 0;
    std::size_t deepest = 0;
    if (const auto *array = asArray()) {
        for (const auto &item : *array)
            deepest = std::max(deepest, 1 + item.depth(limit - 1));
        // An empty container still counts 1; [[1]] gives 1 for the inner array and 2 for the
        // outer.
        return std::max<std::size_t>(deepest, 1);
    }
    if (const auto *dict = asDictionary()) {
        for (const auto &[key, item] : *dict)
            deepest = std::max(deepest, 1 + item.depth(limit - 1));
        return std::max<std::size_t>(deepest, 1);
    }
    return 0;
}

namespace {

void appendQuoted(std::string &out, std::string_view text)
{
    // Quotes and backslashes are escaped, and control bytes below 0x20 become \xHH, so a newline
    // becomes \x0A. Bytes of 0x80 and above pass through, keeping UTF-8 intact.
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(c));
            out += buffer;
        } else {
            out += c;
        }
    }
    out += '"';
}

void render(std::string &out, const PlistValue &value, std::size_t depth)
{
    // Stops at kMaxNestingDepth so printing a deep tree cannot exhaust the stack. Deeper parts
    // show as "...".
    if (depth > kMaxNestingDepth) {
        out += "...";
        return;
    }
    char buffer[48];
    switch (value.type()) {
    case PlistValue::Type::Null:
        out += "null";
        break;
    case PlistValue::Type::Boolean:
        out += *value.asBoolean() ? "true" : "false";
        break;
    case PlistValue::Type::Integer:
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(*value.asInteger()));
        out += buffer;
        break;
    case PlistValue::Type::Real:
        std::snprintf(buffer, sizeof buffer, "%.17g", *value.asReal());
        out += buffer;
        break;
    case PlistValue::Type::String:
        appendQuoted(out, *value.asString());
        break;
    case PlistValue::Type::Data:
        // Data prints as uppercase hex between angle brackets, for example <0AFF>.
        out += "<";
        for (const auto byte : *value.asData()) {
            std::snprintf(buffer, sizeof buffer, "%02X", byte);
            out += buffer;
        }
        out += ">";
        break;
    case PlistValue::Type::Date:
        std::snprintf(buffer, sizeof buffer, "date(%.6f)",
                      value.asDate()->secondsSinceReferenceDate);
        out += buffer;
        break;
    case PlistValue::Type::Uid:
        std::snprintf(buffer, sizeof buffer, "uid(%llu)",
                      static_cast<unsigned long long>(*value.asUid()));
        out += buffer;
        break;
    case PlistValue::Type::Array: {
        out += '[';
        bool first = true;
        for (const auto &item : *value.asArray()) {
            if (!first)
                out += ", ";
            first = false;
            render(out, item, depth + 1);
        }
        out += ']';
        break;
    }
    case PlistValue::Type::Dictionary: {
        out += '{';
        bool first = true;
        // Entries appear in the map's sorted key order.
        for (const auto &[key, item] : *value.asDictionary()) {
            if (!first)
                out += ", ";
            first = false;
            appendQuoted(out, key);
            out += ": ";
            render(out, item, depth + 1);
        }
        out += '}';
        break;
    }
    }
}

} // namespace

std::string PlistValue::debugString() const
{
    std::string out;
    render(out, *this, 0);
    return out;
}

} // namespace vpn
