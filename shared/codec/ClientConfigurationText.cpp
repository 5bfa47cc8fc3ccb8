#include "ClientConfigurationText.h"

#include "AesCipher.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

namespace vpn::ClientConfigurationText {

std::optional<std::string> encode(const PlistValue &configuration, std::string_view id)
{
    const auto archive = KeyedArchiver::archivedDataWithRootObject(configuration);
    if (!archive)
        return std::nullopt;
    const auto cipher = AesCipher(*archive).AES256EncryptWithKey(id);
    if (!cipher)
        return std::nullopt;
    return AesCipher(*cipher).stringWithHexBytes();
}

std::optional<PlistValue> decode(std::string_view text, std::string_view id)
{
    if (text.size() > kMaxTextSize)
        return std::nullopt;
    const auto bytes = AesCipher::DataFromStringWithHexBytes(text);
    if (!bytes)
        return std::nullopt;
    const auto plain = AesCipher(*bytes).AES256DecryptWithKey(id);
    if (!plain)
        return std::nullopt;
    return KeyedUnarchiver::unarchiveObjectWithData(*plain);
}

} // namespace vpn::ClientConfigurationText
