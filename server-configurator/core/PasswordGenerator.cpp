#include "PasswordGenerator.h"

#include <array>
#include <cerrno>
#include <stdexcept>

#include <sys/random.h>

namespace tarnwick {

namespace {

// Fills the buffer from the kernel's generator. Secrets must not repeat between
// runs, which an unseeded library generator would do.
void fillRandom(unsigned char *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::getrandom(buffer + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("no random source");
        }
        done += static_cast<size_t>(n);
    }
}

} // namespace

std::string PasswordGenerator::generate(std::int32_t length) const
{
    std::string result;
    if (length <= 0)
        return result;
    result.reserve(static_cast<size_t>(length));

    constexpr unsigned alphabetSize = kAlphabet.size();
    // Bytes at or above this limit would favour the first characters: skip them.
    constexpr unsigned limit = 256 - 256 % alphabetSize;
    std::array<unsigned char, 256> pool{};
    size_t used = pool.size();
    while (result.size() < static_cast<size_t>(length)) {
        if (used == pool.size()) {
            fillRandom(pool.data(), pool.size());
            used = 0;
        }
        const unsigned value = pool[used++];
        if (value < limit)
            result.push_back(kAlphabet[value % alphabetSize]);
    }
    return result;
}

} // namespace tarnwick
