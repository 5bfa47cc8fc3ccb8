#pragma once

#include "Checked.h"
#include "PlistValue.h"

#include <string>
#include <vector>

namespace vpn::vpnd {

/// The accounts file (users.plist): an array of dictionaries with the texts "User"
/// and "Password". The daemon authenticates against the CHAP secrets; it checks this
/// file only so that a broken save shows at start instead of passing unnoticed.
struct AccountsFile
{
    std::vector<std::string> users;

    static Checked<AccountsFile> fromPlist(const PlistValue &root);
};

} // namespace vpn::vpnd
