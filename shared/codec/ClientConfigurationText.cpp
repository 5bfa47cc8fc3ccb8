#include "ClientConfigurationText.h"

#include "KYDataCripto.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

namespace vpn::ClientConfigurationText {

std::optional<std::string> encode(const PlistValue &configuration, std::string_view id)
{
    const auto archive = KeyedArchiver::archivedDataWithRootObject(configuration);
    if (!archive)
        return std::nullopt;
    const auto cipher = KYDataCripto(*archive).AES256EncryptWithKey(id);
    if (!cipher)
        return std::nullopt;
    return KYDataCripto(*cipher).stringWithHexBytes();
}

std::optional<PlistValue> decode(std::string_view text, std::string_view id)
{
    if (text.size() > kMaxTextSize)
        return std::nullopt;
    const auto bytes = KYDataCripto::DataFromStringWithHexBytes(text);
    if (!bytes)
        return std::nullopt;
    const auto plain = KYDataCripto(*bytes).AES256DecryptWithKey(id);
    if (!plain)
        return std::nullopt;
    return KeyedUnarchiver::unarchiveObjectWithData(*plain);
}

} // namespace vpn::ClientConfigurationText
