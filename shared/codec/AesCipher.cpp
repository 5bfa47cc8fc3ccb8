#include "AesCipher.h"

#include "Utf8.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace vpn {

namespace {

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};

constexpr std::size_t kBlockSize = 16;

int hexDigitValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isAsciiWhiteSpace(char16_t unit)
{
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\v' || unit == u'\f' ||
           unit == u'\r';
}

} // namespace

Bytes AesCipher::keyBytesForString(std::string_view key, std::size_t keyLength)
{
    Bytes result(keyLength, 0);
    std::size_t length = std::min(key.size(), keyLength);
    // A character whose bytes would not all fit is left out whole, as a C-string
    // conversion into a fixed buffer does; continuation bytes are 10xxxxxx.
    if (key.size() > keyLength) {
        while (length > 0 && (static_cast<unsigned char>(key[length]) & 0xC0) == 0x80)
            --length;
    }
    std::copy_n(key.begin(), length, result.begin());
    return result;
}

std::optional<Bytes> AesCipher::crypt(std::string_view key, std::size_t keyLength,
                                      bool encrypt) const
{
    const EVP_CIPHER *cipher = keyLength == 32 ? EVP_aes_256_cbc() : EVP_aes_128_cbc();
    const Bytes keyBytes = keyBytesForString(key, keyLength);
    const unsigned char iv[kBlockSize] = {};

    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context || EVP_CipherInit_ex(context.get(), cipher, nullptr, keyBytes.data(), iv,
                                      encrypt ? 1 : 0) != 1)
        return std::nullopt;

    Bytes out(m_bytes.size() + kBlockSize);
    std::size_t written = 0;
    // EVP takes int lengths; feed larger buffers in slices.
    constexpr std::size_t kSlice = std::size_t{1} << 30;
    for (std::size_t offset = 0; offset < m_bytes.size(); offset += kSlice) {
        const std::size_t slice = std::min(kSlice, m_bytes.size() - offset);
        int produced = 0;
        if (EVP_CipherUpdate(context.get(), out.data() + written, &produced,
                             m_bytes.data() + offset, static_cast<int>(slice)) != 1)
            return std::nullopt;
        written += static_cast<std::size_t>(produced);
    }
    int produced = 0;
    if (EVP_CipherFinal_ex(context.get(), out.data() + written, &produced) != 1)
        return std::nullopt;
    written += static_cast<std::size_t>(produced);
    out.resize(written);
    return out;
}

std::optional<Bytes> AesCipher::AES256EncryptWithKey(std::string_view key) const
{
    return crypt(key, 32, true);
}

std::optional<Bytes> AesCipher::AES256DecryptWithKey(std::string_view key) const
{
    return crypt(key, 32, false);
}

std::optional<Bytes> AesCipher::AES128EncryptWithKey(std::string_view key) const
{
    return crypt(key, 16, true);
}

std::optional<Bytes> AesCipher::AES128DecryptWithKey(std::string_view key) const
{
    return crypt(key, 16, false);
}

std::string AesCipher::stringWithHexBytes() const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * m_bytes.size() + 2);
    text += '+';
    for (const auto byte : m_bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    text += '-';
    return text;
}

std::optional<Bytes> AesCipher::DataFromStringWithHexBytes(std::string_view text)
{
    // Positions count UTF-16 units, as in the text type the format was made with, so
    // a payload holding other characters pairs up the same way on every side.
    const auto units = detail::toUtf16(text);
    if (!units)
        return std::nullopt;
    const auto plus = units->find(u'+');
    const auto minus = units->find(u'-');
    if (plus == std::u16string::npos || minus == std::u16string::npos || minus < plus)
        return std::nullopt;

    // A mail program wraps long lines and a paste may indent them: white space inside
    // the payload is no part of it. The writer never puts any there.
    std::u16string payload;
    payload.reserve(minus - plus);
    for (const char16_t unit : std::u16string_view(*units).substr(plus + 1, minus - plus - 1)) {
        if (!isAsciiWhiteSpace(unit))
            payload += unit;
    }
    Bytes result;
    result.reserve(payload.size() / 2);
    for (std::size_t i = 0; i < payload.size() / 2; ++i) {
        const int high = hexDigitValue(static_cast<unsigned char>(payload[2 * i] & 0xFF));
        const int low = hexDigitValue(static_cast<unsigned char>(payload[2 * i + 1] & 0xFF));
        std::uint8_t byte = 0;
        if (high >= 0)
            byte = static_cast<std::uint8_t>(low >= 0 ? high * 16 + low : high);
        result.push_back(byte);
    }
    return result;
}

} // namespace vpn
