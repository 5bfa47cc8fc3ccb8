/*
 * Indexes the "-key value" pairs of a command line once, at construction, keeping for each key the
 * argv positions of its values. Later look-ups search only that map. m_argv is read again only
 * when value() asks for a string, so argv must stay alive as long as the object does.
 */
#include "ArgumentDomain.h"

namespace vpn {

ArgumentDomain::ArgumentDomain(int argc, const char *const *argv) : m_argv(argv)
{
    int i = 1;
    while (i < argc) {
        const std::string_view argument = argv[i];
        // A lone "-", a plain word and a key with no argument after it each move on by one word.
        // For example, "prog a -x 1 -y" stores x→[3] and stores nothing for y.
        if (argument.size() > 1 && argument.front() == '-' && i + 1 < argc) {
            m_valueIndexes[std::string(argument.substr(1))].push_back(i + 1);
            i += 2;
        } else {
            ++i;
        }
    }
}

bool ArgumentDomain::contains(std::string_view key) const
{
    return m_valueIndexes.find(key) != m_valueIndexes.end();
}

std::optional<std::string> ArgumentDomain::value(std::string_view key) const
{
    const auto found = m_valueIndexes.find(key);
    if (found == m_valueIndexes.end())
        return std::nullopt;
    // back() is the last index pushed, so the latest pair with this key wins.
    return std::string(m_argv[found->second.back()]);
}

std::vector<int> ArgumentDomain::valueIndexes(std::string_view key) const
{
    const auto found = m_valueIndexes.find(key);
    return found == m_valueIndexes.end() ? std::vector<int>{} : found->second;
}

} // namespace vpn
