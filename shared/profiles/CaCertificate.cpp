/*
 * Turns a certificate's PEM text into DER bytes through OpenSSL and encodes bytes as base64, the
 * two forms the profile writers need. der() reports failure as an empty optional rather than an
 * error.
 */
#include "CaCertificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <vector>

namespace vpn {

namespace CaCertificate {

std::optional<std::string> der(const std::string &pem)
{
    // The memory BIO reads the string's own bytes, so pem must outlive it; the unique_ptrs free
    // the BIO and certificate on every return path.
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(pem.data(), int(pem.size())),
                                                 &BIO_free);
    if (!in)
        return std::nullopt;
    // Only the first certificate in the text is read; any after it are ignored.
    std::unique_ptr<X509, decltype(&X509_free)> certificate(
        PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr), &X509_free);
    if (!certificate)
        return std::nullopt;
    // With a null pointer, i2d_X509 allocates the output itself, so the bytes are copied into a
    // string and then released with OPENSSL_free.
    unsigned char *bytes = nullptr;
    const int length = i2d_X509(certificate.get(), &bytes);
    if (length <= 0)
        return std::nullopt;
    std::string out(reinterpret_cast<const char *>(bytes), static_cast<size_t>(length));
    OPENSSL_free(bytes);
    return out;
}

std::string base64(const std::string &bytes)
{
    // Four characters per three bytes, rounded up, plus one for the NUL that EVP_EncodeBlock
    // writes: 5 bytes need 4*((5+2)/3)+1 = 9.
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    const int length =
        EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char *>(bytes.data()),
                        static_cast<int>(bytes.size()));
    // The returned length excludes that NUL, so the string holds just the base64 text, without
    // line breaks.
    return std::string(reinterpret_cast<const char *>(out.data()), static_cast<size_t>(length));
}

} // namespace CaCertificate

} // namespace vpn
