// The daemon simulator's readers of the accounts: the CHAP secrets text and the
// accounts property list. Neither may crash, and every entry read has a name.
#include "AccountsFile.h"
#include "ChapSecrets.h"
#include "FuzzCheck.h"
#include "PropertyList.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (auto secrets = vpn::vpnd::ChapSecrets::parse(text)) {
        for (const auto &entry : secrets.value().entries())
            FUZZ_CHECK(secrets.value().find(entry.client) != nullptr);
    }
    if (const auto plist = vpn::PropertyList::read(text))
        (void)vpn::vpnd::AccountsFile::fromPlist(*plist);
    return 0;
}
