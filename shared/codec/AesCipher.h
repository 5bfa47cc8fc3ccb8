#pragma once

#include "PlistValue.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vpn {

/// AES under a key given as text, and the marked hexadecimal text ("+", two upper-case
/// hex digits per byte, "-"), on a byte buffer: the receiver of every operation but
/// DataFromStringWithHexBytes. Keeps no state besides the bytes; safe on any thread.
///
/// Cipher: AES in CBC mode, all-zero IV, PKCS#7 padding, no header or tag; the output
/// is the input length rounded up to the next multiple of 16, with a whole block of
/// padding when the length already is one. Key: the key text's UTF-8 bytes followed by
/// zero bytes up to 32 (AES-256) or 16 (AES-128). A key text longer than that is cut
/// after its last whole character that fits, the same on every side.
class AesCipher
{
public:
    AesCipher() = default;
    explicit AesCipher(Bytes bytes) : m_bytes(std::move(bytes)) {}
    explicit AesCipher(std::span<const std::uint8_t> bytes) : m_bytes(bytes.begin(), bytes.end()) {}
    explicit AesCipher(std::string_view bytes) : m_bytes(bytes.begin(), bytes.end()) {}

    const Bytes &bytes() const { return m_bytes; }

    /// The encrypted bytes, or nothing when the cipher fails.
    std::optional<Bytes> AES256EncryptWithKey(std::string_view key) const;
    /// The decrypted bytes, or nothing when the length is no multiple of 16 or the last
    /// block's padding is not valid PKCS#7 (the usual sign of a wrong key). A wrong key
    /// can still, rarely, give padding that passes; callers find out when the bytes fail
    /// to decode.
    std::optional<Bytes> AES256DecryptWithKey(std::string_view key) const;
    std::optional<Bytes> AES128EncryptWithKey(std::string_view key) const;
    std::optional<Bytes> AES128DecryptWithKey(std::string_view key) const;

    /// "+", the bytes as upper-case hex digits in order, "-". Empty bytes give "+-".
    std::string stringWithHexBytes() const;

    /// The bytes of the marked payload, the text strictly between the first "+" and the
    /// first "-" of text (UTF-8); text around them is ignored, so the payload may sit in
    /// a mail body. Nothing when a marker is missing, the first "-" comes before the
    /// first "+", or the text is not valid UTF-8.
    ///
    /// White space inside the payload (blank, tab, line feed, carriage return, vertical
    /// tab, form feed) is skipped, so a payload that a mail program wrapped into lines or
    /// a paste indented reads as the unwrapped one. The rest of the payload is read as
    /// the text's UTF-16 units, each cut to its low 8 bits, two at a time; a trailing odd
    /// unit is ignored. Digits may be upper or lower case. A
    /// pair whose first character is no hex digit reads as 0; a pair whose second
    /// character is none reads as the value of its first digit. An empty payload gives
    /// an empty buffer.
    static std::optional<Bytes> DataFromStringWithHexBytes(std::string_view text);

    /// The key bytes for a key text: keyLength bytes (32 or 16) as described above.
    static Bytes keyBytesForString(std::string_view key, std::size_t keyLength);

private:
    std::optional<Bytes> crypt(std::string_view key, std::size_t keyLength, bool encrypt) const;

    Bytes m_bytes;
};

} // namespace vpn
