/*
 * Turns keychain items into a binary property list through libplist and back again. The root
 * dictionary holds a format name, a version and an Items array with one dictionary per item.
 * Labels, services, accounts, secrets and access fields are stored as data nodes, so any bytes
 * survive. Decoding is all or nothing: an empty input is an empty keychain, and any missing or
 * mistyped field marks the whole file damaged and leaves no items.
 */
#include "KeychainFileFormat.h"

#include "KeychainStatus.h"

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

// Freeing the root frees the whole tree, since nodes set into a dictionary or array belong to it;
// only the root is ever held by a PlistPtr.
struct PlistDeleter
{
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

plist_t dataNode(std::string_view bytes)
{
    return plist_new_data(bytes.data(), bytes.size());
}

// An absent node or one of another type gives nothing. The buffer that libplist allocates is freed
// here, and a null buffer reads as an empty string.
std::optional<std::string> dataValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_DATA)
        return std::nullopt;
    char *value = nullptr;
    std::uint64_t length = 0;
    plist_get_data_val(node, &value, &length);
    std::string result = value ? std::string(value, length) : std::string();
    std::free(value);
    return result;
}

// Unlike dataValue, a null text from libplist reads as nothing, so the caller treats the field as
// missing.
std::optional<std::string> stringValue(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    char *value = nullptr;
    plist_get_string_val(node, &value);
    if (!value)
        return std::nullopt;
    std::string result(value);
    std::free(value);
    return result;
}

std::optional<std::string> dictData(plist_t dict, const char *key)
{
    return dataValue(plist_dict_get_item(dict, key));
}

// The access part needs both a Description and a TrustedReaders array. A single reader that is not
// a data node fails the whole access, and with it the item.
std::optional<KeychainAccess> decodeAccess(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_DICT)
        return std::nullopt;
    KeychainAccess access;
    auto description = dictData(node, "Description");
    plist_t readers = plist_dict_get_item(node, "TrustedReaders");
    if (!description || !readers || plist_get_node_type(readers) != PLIST_ARRAY)
        return std::nullopt;
    access.description = std::move(*description);
    const std::uint32_t count = plist_array_get_size(readers);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto reader = dataValue(plist_array_get_item(readers, i));
        if (!reader)
            return std::nullopt;
        access.trustedReaders.push_back(std::move(*reader));
    }
    return access;
}

std::optional<KeychainItem> decodeItem(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_DICT)
        return std::nullopt;
    auto itemClass = stringValue(plist_dict_get_item(node, "Class"));
    auto label = dictData(node, "Label");
    auto service = dictData(node, "Service");
    auto account = dictData(node, "Account");
    auto data = dictData(node, "Data");
    auto access = decodeAccess(plist_dict_get_item(node, "Access"));
    // The class must be exactly four characters, so "abc" or "abcde" fails the item as surely as a
    // missing field does.
    if (!itemClass || itemClass->size() != 4 || !label || !service || !account || !data || !access)
        return std::nullopt;
    return KeychainItem{std::move(*itemClass), std::move(*label), std::move(*service),
                        std::move(*account),   std::move(*data),  std::move(*access)};
}

} // namespace

std::string encodeKeychainFile(const std::vector<KeychainItem> &items)
{
    // The PlistPtr owns the root; the nodes attached below it are freed with it, whether encoding
    // succeeds or not.
    PlistPtr root(plist_new_dict());
    plist_dict_set_item(root.get(), "Format", plist_new_string(kFormatName));
    plist_dict_set_item(root.get(), "Version", plist_new_uint(kFormatVersion));
    plist_t array = plist_new_array();
    for (const auto &item : items) {
        plist_t dict = plist_new_dict();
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
    // The serialized buffer is allocated by libplist and goes back through plist_to_bin_free. When
    // no buffer comes out, the result is an empty string.
    plist_to_bin(root.get(), &bytes, &length);
    std::string result = bytes ? std::string(bytes, length) : std::string();
    plist_to_bin_free(bytes);
    return result;
}

int decodeKeychainFile(std::string_view bytes, std::vector<KeychainItem> &items)
{
    // Items are cleared first, so every damaged return leaves the caller with no items.
    items.clear();
    // An empty file counts as a keychain with no items, not as damage.
    if (bytes.empty())
        return kKeychainSuccess;
    // libplist takes 32-bit lengths, so a larger input cannot be handed to it and is refused as
    // damaged.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
        return kKeychainDamaged;
    const auto length = static_cast<std::uint32_t>(bytes.size());
    // The binary header is checked before parsing, so XML or other text is refused.
    if (!plist_is_binary(bytes.data(), length))
        return kKeychainDamaged;

    plist_t parsed = nullptr;
    plist_from_bin(bytes.data(), length, &parsed);
    PlistPtr root(parsed);
    // A failed parse leaves parsed null, and that also counts as damaged.
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return kKeychainDamaged;

    auto format = stringValue(plist_dict_get_item(root.get(), "Format"));
    plist_t version = plist_dict_get_item(root.get(), "Version");
    plist_t array = plist_dict_get_item(root.get(), "Items");
    // The version must be an unsigned integer equal to kFormatVersion, so a file written under any
    // other version is refused as damaged.
    if (!format || *format != kFormatName || !version ||
        plist_get_node_type(version) != PLIST_UINT ||
        plist_uint_val_compare(version, kFormatVersion) != 0 || !array ||
        plist_get_node_type(array) != PLIST_ARRAY)
        return kKeychainDamaged;

    // Items are decoded into a local vector, so the caller's items change only after every entry
    // has decoded.
    std::vector<KeychainItem> decoded;
    const std::uint32_t count = plist_array_get_size(array);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto item = decodeItem(plist_array_get_item(array, i));
        if (!item)
            return kKeychainDamaged;
        decoded.push_back(std::move(*item));
    }
    items = std::move(decoded);
    return kKeychainSuccess;
}

} // namespace vpn
