#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vpn {

/// Named values from a command line: "-key value" pairs in any order. Any value
/// counts as present, an empty one too; a later pair overrides an earlier one
/// with the same key. A key needs a following argument to be present at all, and
/// the value is taken as it stands even when it starts with a dash.
class ArgumentDomain
{
public:
    ArgumentDomain(int argc, const char *const *argv);

    bool contains(std::string_view key) const;
    /// The value of key, or nothing if the key was not given.
    std::optional<std::string> value(std::string_view key) const;

    /// Indexes in argv of every value given for key, in command-line order.
    std::vector<int> valueIndexes(std::string_view key) const;

private:
    std::map<std::string, std::vector<int>, std::less<>> m_valueIndexes;
    const char *const *m_argv;
};

} // namespace vpn
