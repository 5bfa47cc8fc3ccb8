// The simulator's client commands as the daemon reads them from its spool: any
// text is refused or decodes to a request that encodes back to the same request.
#include "FuzzCheck.h"
#include "Spool.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace vpn::simulator;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (const auto request = spool::decodeRequest(text))
        FUZZ_CHECK(spool::decodeRequest(spool::encode(*request)) == request);
    if (const auto reply = spool::decodeReply(text))
        FUZZ_CHECK(spool::decodeReply(spool::encode(*reply)) == reply);
    return 0;
}
