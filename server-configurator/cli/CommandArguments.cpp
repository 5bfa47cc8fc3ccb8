/*
 * Takes a command's words apart by removal: each query finds its words in m_words, erases them and
 * returns what it found, so the words left at the end are the ones nobody asked for. The first
 * problem is kept in m_problem, and finish turns a leftover word into one. Commands ask for every
 * option first, then call finish, then act.
 */
#include "CommandArguments.h"

#include <algorithm>
#include <charconv>

namespace tarnwick {

namespace {

bool isOption(const std::string &word)
{
    // A lone "-" is not an option, so word() takes it as a plain word.
    return word.size() > 1 && word[0] == '-';
}

} // namespace

std::optional<int> wholeNumber(const std::string &text, int maximum)
{
    int number = 0;
    const char *end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, number);
    // No sign or space is accepted: "+5" fails, "-3" parses but is below 0, "7x" stops short of
    // end, and "12" with maximum 10 is too large.
    if (text.empty() || error != std::errc() || at != end || number < 0 || number > maximum)
        return std::nullopt;
    return number;
}

void CommandArguments::fail(const std::string &problem)
{
    // Only the first problem is kept, so the message names the earliest mistake.
    if (m_problem.empty())
        m_problem = problem;
}

bool CommandArguments::flag(const std::string &name)
{
    // Every copy of the flag is erased, so a repeated flag counts once.
    const auto found = std::remove(m_words.begin(), m_words.end(), name);
    const bool present = found != m_words.end();
    m_words.erase(found, m_words.end());
    return present;
}

std::optional<std::string> CommandArguments::value(const std::string &name)
{
    std::optional<std::string> result;
    for (size_t i = 0; i < m_words.size();) {
        // A repeated option is taken each time and the last one wins: "--dns a --dns=b" gives "b".
        if (m_words[i].starts_with(name + "=")) {
            result = m_words[i].substr(name.size() + 1);
            m_words.erase(m_words.begin() + static_cast<long>(i));
        } else if (m_words[i] == name) {
            // The next word is taken as the value even when it starts with a dash.
            if (i + 1 >= m_words.size()) {
                fail(name + " needs a value.");
                m_words.erase(m_words.begin() + static_cast<long>(i));
                continue;
            }
            result = m_words[i + 1];
            m_words.erase(m_words.begin() + static_cast<long>(i),
                          m_words.begin() + static_cast<long>(i) + 2);
        } else {
            ++i;
        }
    }
    return result;
}

std::optional<std::pair<std::string, std::string>> CommandArguments::pair(const std::string &name)
{
    const auto at = std::find(m_words.begin(), m_words.end(), name);
    if (at == m_words.end())
        return std::nullopt;
    // With fewer than two words after name, the name and whatever follows it are dropped.
    if (m_words.end() - at < 3) {
        fail(name + " needs two values.");
        m_words.erase(at, m_words.end());
        return std::nullopt;
    }
    std::pair<std::string, std::string> result{*(at + 1), *(at + 2)};
    m_words.erase(at, at + 3);
    return result;
}

std::optional<int> CommandArguments::count(const std::string &name, int maximum)
{
    const auto text = value(name);
    if (!text)
        return std::nullopt;
    const auto number = wholeNumber(*text, maximum);
    if (!number)
        fail(name + " needs a whole number from 0 to " + std::to_string(maximum) + ", not \"" +
             *text + "\".");
    return number;
}

std::optional<std::string> CommandArguments::word()
{
    for (auto at = m_words.begin(); at != m_words.end(); ++at) {
        if (!isOption(*at)) {
            std::string result = *at;
            m_words.erase(at);
            return result;
        }
    }
    return std::nullopt;
}

std::vector<std::string> CommandArguments::words()
{
    std::vector<std::string> result;
    while (auto next = word())
        result.push_back(*next);
    return result;
}

bool CommandArguments::finish()
{
    if (m_problem.empty() && !m_words.empty())
        m_problem = "Unexpected argument \"" + m_words.front() + "\".";
    return m_problem.empty();
}

} // namespace tarnwick
