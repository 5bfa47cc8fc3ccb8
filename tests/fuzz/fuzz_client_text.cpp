// The road of a client configuration text into the client: marked hex text to bytes,
// AES-256 decryption with the configurator ID, keyed archive to a value.
#include "AesCipher.h"
#include "FuzzCheck.h"
#include "KeyedUnarchiver.h"

#include <string_view>

namespace {
// The seeds are encrypted with this ID, so mutations of them reach the unarchiver.
constexpr std::string_view kId = "Qm7TzR2xLp9WbN4kHs6D";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto bytes = vpn::AesCipher::DataFromStringWithHexBytes(text);
    if (!bytes)
        return 0;
    // Reading never yields more bytes than half the text.
    FUZZ_CHECK(bytes->size() <= size / 2);
    const auto plain = vpn::AesCipher(*bytes).AES256DecryptWithKey(kId);
    if (!plain)
        return 0;
    FUZZ_CHECK(bytes->size() % 16 == 0 && plain->size() < bytes->size());
    const auto value = vpn::KeyedUnarchiver::unarchiveObjectWithData(*plain);
    if (value)
        FUZZ_CHECK(value->depth() <= vpn::kMaxNestingDepth + 1);
    return 0;
}
