/*
 * Turns keychain items into the bytes of a binary property list using libplist, and reads them
 * back through PropertyList. Encoding writes every byte-string field as a data node. Decoding
 * checks the "bplist00" header, the format name and the version, then every item. A single
 * malformed item rejects the whole file.
 */
#include "KeychainFileFormat.h"

#include "KeychainStatus.h"
#include "PropertyList.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>

namespace vpn {

namespace {

constexpr const char *kFormatName = "vpn-suite keychain";
constexpr std::uint64_t kFormatVersion = 1;

// Frees a whole libplist tree. Nodes passed to plist_dict_set_item or plist_array_append_item
// belong to their parent, so freeing the root frees everything.
struct PlistDeleter
{
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// A data node keeps NUL and non-UTF-8 bytes that a string node would not.
plist_t dataNode(std::string_view bytes)
{
    return plist_new_data(bytes.data(), bytes.size());
}

} // namespace

std::string encodeKeychainFile(const std::vector<KeychainItem> &items)
{
    PlistPtr root(plist_new_dict());
    plist_dict_set_item(root.get(), "Format", plist_new_string(kFormatName));
    plist_dict_set_item(root.get(), "Version", plist_new_uint(kFormatVersion));
    plist_t array = plist_new_array();
    for (const auto &item : items) {
        plist_t dict = plist_new_dict();
        // Only the class is a string node; c_str stops at the first NUL.
        plist_dict_set_item(dict, "Class", plist_new_string(item.itemClass.c_str()));
        plist_dict_set_item(dict, "Label", dataNode(item.label));
        plist_dict_set_item(dict, "Service", dataNode(item.service));
        plist_dict_set_item(dict, "Account", dataNode(item.account));
        plist_dict_set_item(dict, "Data", dataNode(item.data));
        plist_t access = plist_new_dict();
        plist_dict_set_item(access, "Description", dataNode(item.access.description));
        plist_t readers = plist_new_array();
        for (const auto &reader : item.access.trustedReaders)
            plist_array_append_item(readers, dataNode(reader));
        plist_dict_set_item(access, "TrustedReaders", readers);
        plist_dict_set_item(dict, "Access", access);
        plist_array_append_item(array, dict);
    }
    plist_dict_set_item(root.get(), "Items", array);

    char *bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    // If plist_to_bin gives no buffer, the result is an empty string.
    std::string result = bytes ? std::string(bytes, length) : std::string();
    plist_to_bin_free(bytes);
    return result;
}

namespace {

std::optional<std::string> bytesOf(const PlistValue *value)
{
    // A missing node and a node of another type, a string for example, both give nullopt, so the
    // caller rejects the item.
    const Bytes *data = value ? value->asData() : nullptr;
    if (!data)
        return std::nullopt;
    return std::string(reinterpret_cast<const char *>(data->data()), data->size());
}

std::optional<KeychainItem> itemOf(const PlistValue &node)
{
    if (!node.isDictionary())
        return std::nullopt;
    const PlistValue *classValue = node.find("Class");
    const std::string *itemClass = classValue ? classValue->asString() : nullptr;
    auto label = bytesOf(node.find("Label"));
    auto service = bytesOf(node.find("Service"));
    auto account = bytesOf(node.find("Account"));
    auto data = bytesOf(node.find("Data"));
    const PlistValue *access = node.find("Access");
    // All five fields and the Access dictionary are required. The class must be exactly four
    // bytes, but its characters are not checked here.
    if (!itemClass || itemClass->size() != 4 || !label || !service || !account || !data ||
        !access || !access->isDictionary())
        return std::nullopt;
    auto description = bytesOf(access->find("Description"));
    const PlistValue *readersValue = access->find("TrustedReaders");
    const PlistValue::Array *readers = readersValue ? readersValue->asArray() : nullptr;
    if (!description || !readers)
        return std::nullopt;
    KeychainItem item{*itemClass,          std::move(*label), std::move(*service),
                      std::move(*account), std::move(*data),  {}};
    item.access.description = std::move(*description);
    item.access.trustedReaders.reserve(readers->size());
    // A single reader that is not a data node rejects the whole item.
    for (const PlistValue &reader : *readers) {
        auto bytes = bytesOf(&reader);
        if (!bytes)
            return std::nullopt;
        item.access.trustedReaders.push_back(std::move(*bytes));
    }
    return item;
}

} // namespace

int decodeKeychainFile(std::string_view bytes, std::vector<KeychainItem> &items)
{
    items.clear();
    // An empty or never-written file is an empty keychain, not damage.
    if (bytes.empty())
        return kKeychainSuccess;
    // Only the binary form is ours. The codec's reader bounds nesting and expansion
    // and walks arrays in linear time, so no file can crash, starve or stall us.
    if (bytes.substr(0, 8) != "bplist00")
        return kKeychainDamaged;
    const auto root = PropertyList::read(bytes);
    if (!root || !root->isDictionary())
        return kKeychainDamaged;

    const PlistValue *format = root->find("Format");
    const PlistValue *version = root->find("Version");
    const PlistValue *array = root->find("Items");
    const std::string *formatName = format ? format->asString() : nullptr;
    const PlistValue::Array *entries = array ? array->asArray() : nullptr;
    if (!formatName || *formatName != kFormatName || !version ||
        version->asInteger() != std::optional<std::int64_t>(kFormatVersion) || !entries)
        return kKeychainDamaged;

    // Filled in a local vector, so items stays as cleared above, empty, unless every entry
    // decodes.
    std::vector<KeychainItem> decoded;
    decoded.reserve(entries->size());
    for (const PlistValue &entry : *entries) {
        auto item = itemOf(entry);
        if (!item)
            return kKeychainDamaged;
        decoded.push_back(std::move(*item));
    }
    items = std::move(decoded);
    return kKeychainSuccess;
}

} // namespace vpn
