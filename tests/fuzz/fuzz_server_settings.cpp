// The daemon simulator's check of the remote-access settings: any property list is
// refused with a reason or gives services with sound address ranges.
#include "FuzzCheck.h"
#include "PropertyList.h"
#include "ServerConfig.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto plist =
        vpn::PropertyList::read(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!plist)
        return 0;
    const auto config = vpn::vpnd::ServerConfig::fromPlist(*plist);
    if (!config) {
        FUZZ_CHECK(!config.error().empty());
        return 0;
    }
    FUZZ_CHECK(!config.value().services.empty());
    for (const auto &service : config.value().services) {
        FUZZ_CHECK(service.label == "L2TP" || service.label == "PPTP");
        FUZZ_CHECK(!service.ranges.empty());
        for (const auto &[first, last] : service.ranges)
            FUZZ_CHECK(!(last < first));
    }
    return 0;
}
