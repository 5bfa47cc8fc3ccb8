// The keychain reader's output as the configurator parses it: any text gives a
// secret no longer than the text, and a secret printed by the reader reads back.
#include "FuzzCheck.h"
#include "SecurityOutput.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::string secret = vpn::secretFromSecurityOutput(text);
    FUZZ_CHECK(secret.size() <= size);
    // The same bytes as a stored secret survive the reader's own formatting.
    FUZZ_CHECK(vpn::secretFromSecurityOutput(vpn::securityPasswordLine(text)) == text);
    return 0;
}
