// The keychain file decoder: whatever the bytes, it refuses or gives items that
// encode and decode back to themselves.
#include "FuzzCheck.h"
#include "KeychainFileFormat.h"
#include "KeychainStatus.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<vpn::KeychainItem> items;
    const int status = vpn::decodeKeychainFile(
        std::string_view(reinterpret_cast<const char *>(data), size), items);
    if (status != vpn::kKeychainSuccess) {
        FUZZ_CHECK(items.empty());
        return 0;
    }
    std::vector<vpn::KeychainItem> again;
    FUZZ_CHECK(vpn::decodeKeychainFile(vpn::encodeKeychainFile(items), again) ==
               vpn::kKeychainSuccess);
    FUZZ_CHECK(again == items);
    return 0;
}
