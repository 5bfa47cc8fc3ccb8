/*
 * Reads a keyed archive back into a plain value tree. decodeTopObject parses the property list and
 * checks the archiver name, the version, "$top", and the "$null" entry 0. Decoder then follows
 * UIDs down from the root. Every value it produces is charged against a budget computed from the
 * input's size, objects on the current path are marked so that cycles are refused, and nesting
 * depth is bounded. Any failure anywhere makes the whole archive yield nothing. Class objects are
 * mapped back by class name to dictionaries, arrays, strings, data, dates or null.
 */
#include "KeyedUnarchiver.h"

#include "PlistInputGuard.h"
#include "PropertyList.h"

#include <vector>

namespace vpn {

namespace {

// Each produced value costs this flat amount, and strings and data also pay their length. An
// inline 10-byte string costs 74.
constexpr std::uint64_t kObjectCost = 64;

class Decoder
{
public:
    // m_objects refers to the caller's table, so the table must outlive the decoder. Here it is
    // the archive local to decodeTopObject.
    Decoder(const PlistValue::Array &objects, std::uint64_t budget)
        : m_objects(objects), m_onPath(objects.size(), false), m_budget(budget)
    {
    }

    // Shared objects are decoded again at every reference instead of being cached: a
    // cache would need its own bound, while this way the budget below bounds both the
    // memory of the result and the work of building it.
    std::optional<PlistValue> decode(std::uint64_t index, std::size_t depth)
    {
        // Index 0 is the null marker and decodes to a null value. It is still charged, so many
        // references to it cannot escape the budget.
        if (index == 0)
            return charge(kObjectCost) ? std::optional<PlistValue>(PlistValue()) : std::nullopt;
        // An object reached by two routes that are not nested in each other is allowed and decoded
        // once per reference. Only meeting an object again on its own path counts as a cycle.
        if (index >= m_objects.size() || m_onPath[index] || depth > kMaxNestingDepth)
            return std::nullopt;
        const PlistValue &object = m_objects[index];
        switch (object.type()) {
        case PlistValue::Type::String:
            if (!charge(kObjectCost + object.asString()->size()))
                return std::nullopt;
            return object;
        case PlistValue::Type::Data:
            if (!charge(kObjectCost + object.asData()->size()))
                return std::nullopt;
            return object;
        case PlistValue::Type::Boolean:
        case PlistValue::Type::Integer:
        case PlistValue::Type::Real:
        case PlistValue::Type::Date:
            if (!charge(kObjectCost))
                return std::nullopt;
            return object;
        case PlistValue::Type::Dictionary: {
            // Only class objects can refer to other objects, so only they need marking. The mark
            // is cleared after decoding, whether it succeeded or failed.
            m_onPath[index] = true;
            auto result = decodeClassObject(index, object, depth);
            m_onPath[index] = false;
            return result;
        }
        default:
            // Raw arrays, UIDs and nulls never stand alone in the object table.
            return std::nullopt;
        }
    }

private:
    bool charge(std::uint64_t cost)
    {
        m_spent += cost;
        // m_spent only grows. Once the budget is passed, every later charge fails too.
        return m_spent <= m_budget;
    }

    const std::string *className(const PlistValue &object, std::uint64_t self) const
    {
        const auto *classRef = object.find("$class");
        const auto cls = classRef ? classRef->asUid() : std::nullopt;
        // A class reference of 0 (the null marker), or one pointing back at the object itself,
        // cannot be a class record.
        if (!cls || *cls == 0 || *cls == self || *cls >= m_objects.size())
            return nullptr;
        const PlistValue &record = m_objects[*cls];
        const auto *name = record.find("$classname");
        const auto *chain = record.find("$classes");
        if (!name || !name->isString() || !chain || !chain->isArray())
            return nullptr;
        // The chain names the class first and ends at the root class; a record that
        // says one class and lists another is no record an archiver writes.
        const auto &classes = *chain->asArray();
        // {"$classname": "NSArray", "$classes": ["NSArray", "NSObject"]} passes. With the name
        // NSArray, a chain that begins with NSMutableArray fails.
        if (classes.empty() || classes.front().asString() == nullptr ||
            *classes.front().asString() != *name->asString() || !classes.back().asString() ||
            *classes.back().asString() != "NSObject")
            return nullptr;
        for (const auto &entry : classes) {
            if (!entry.isString())
                return nullptr;
        }
        return name->asString();
    }

    std::optional<std::vector<std::uint64_t>> uidList(const PlistValue &object,
                                                      std::string_view field) const
    {
        const auto *list = object.find(field);
        const auto *items = list ? list->asArray() : nullptr;
        if (!items)
            return std::nullopt;
        std::vector<std::uint64_t> refs;
        refs.reserve(items->size());
        for (const auto &item : *items) {
            const auto uid = item.asUid();
            if (!uid)
                return std::nullopt;
            refs.push_back(*uid);
        }
        return refs;
    }

    std::optional<PlistValue> decodeClassObject(std::uint64_t index, const PlistValue &object,
                                                std::size_t depth)
    {
        const std::string *name = className(object, index);
        if (!name || !charge(kObjectCost))
            return std::nullopt;

        if (*name == "NSDictionary" || *name == "NSMutableDictionary") {
            const auto keys = uidList(object, "NS.keys");
            const auto values = uidList(object, "NS.objects");
            // Every key needs a value. Lists of different lengths refuse the dictionary rather
            // than cutting one list short.
            if (!keys || !values || keys->size() != values->size())
                return std::nullopt;
            PlistValue::Dictionary entries;
            for (std::size_t i = 0; i < keys->size(); ++i) {
                auto key = decode((*keys)[i], depth + 1);
                // A key may be an inline string or an NSString object, since both decode to a
                // string.
                if (!key || !key->isString())
                    return std::nullopt;
                auto value = decode((*values)[i], depth + 1);
                if (!value)
                    return std::nullopt;
                // Duplicate keys are refused, for example two key UIDs that point at the same "a"
                // entry.
                if (!entries.emplace(std::move(*key->asString()), std::move(*value)).second)
                    return std::nullopt;
            }
            return PlistValue(std::move(entries));
        }
        if (*name == "NSArray" || *name == "NSMutableArray") {
            const auto refs = uidList(object, "NS.objects");
            if (!refs)
                return std::nullopt;
            PlistValue::Array items;
            items.reserve(refs->size());
            for (const auto ref : *refs) {
                auto item = decode(ref, depth + 1);
                if (!item)
                    return std::nullopt;
                items.push_back(std::move(*item));
            }
            return PlistValue(std::move(items));
        }
        if (*name == "NSString" || *name == "NSMutableString") {
            const auto *text = object.find("NS.string");
            // Only the length is charged here, because decodeClassObject has already charged the
            // flat object cost.
            if (!text || !text->isString() || !charge(text->asString()->size()))
                return std::nullopt;
            return *text;
        }
        if (*name == "NSData" || *name == "NSMutableData") {
            const auto *data = object.find("NS.data");
            if (!data || !data->asData() || !charge(data->asData()->size()))
                return std::nullopt;
            return *data;
        }
        if (*name == "NSDate") {
            const auto *time = object.find("NS.time");
            if (!time)
                return std::nullopt;
            // NS.time is accepted as a real or as a whole number; a whole number is converted to
            // seconds as a double.
            if (const auto real = time->asReal())
                return PlistValue(PlistDate{*real});
            if (const auto whole = time->asInteger())
                return PlistValue(PlistDate{static_cast<double>(*whole)});
            return std::nullopt;
        }
        if (*name == "NSNull")
            return PlistValue();
        // A class with any other name fails the whole archive.
        return std::nullopt;
    }

    const PlistValue::Array &m_objects;
    // Objects being decoded on the current path; meeting one again is a cycle.
    std::vector<bool> m_onPath;
    std::uint64_t m_budget;
    std::uint64_t m_spent = 0;
};

} // namespace

std::optional<PlistValue> KeyedUnarchiver::decodeTopObject(std::span<const std::uint8_t> data,
                                                           std::string_view key)
{
    const auto archive = PropertyList::read(data);
    if (!archive)
        return std::nullopt;
    const auto *archiver = archive->find("$archiver");
    const auto *version = archive->find("$version");
    const auto *top = archive->find("$top");
    const auto *objects = archive->find("$objects");
    if (!archiver || !archiver->asString() || *archiver->asString() != "NSKeyedArchiver")
        return std::nullopt;
    // A version that is missing or not an integer compares unequal to 100000 and is refused.
    if (!version || version->asInteger() != 100000)
        return std::nullopt;
    if (!top || !top->isDictionary() || !objects || !objects->isArray())
        return std::nullopt;
    const auto &table = *objects->asArray();
    // Entry 0 must be the marker, because index 0 is decoded as null without looking at the table.
    if (table.empty() || table.front().asString() == nullptr ||
        *table.front().asString() != "$null")
        return std::nullopt;
    const auto *root = top->find(key);
    const auto rootIndex = root ? root->asUid() : std::nullopt;
    if (!rootIndex)
        return std::nullopt;
    // The budget depends only on the size of the encoded input, which caps both the memory and the
    // work spent on a small input that refers to its objects many times.
    Decoder decoder(table, detail::expansionBudget(data.size()));
    return decoder.decode(*rootIndex, 0);
}

std::optional<PlistValue>
KeyedUnarchiver::unarchiveObjectWithData(std::span<const std::uint8_t> data)
{
    // The archiver stores its root object under "root" in "$top".
    return decodeTopObject(data, "root");
}

} // namespace vpn
