#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {

/// The words of one command after its name, taken apart as the command asks for
/// them: flags, options with one or two values, and the plain words left. Every
/// mistake is kept as a problem for the usage message; words nobody asked for are
/// one too.
class CommandArguments
{
public:
    explicit CommandArguments(std::vector<std::string> words) : m_words(std::move(words)) {}

    /// True when `--name` is present (once or more); it is taken out.
    bool flag(const std::string &name);
    /// The value of `--name VALUE` or `--name=VALUE`; nothing when absent.
    std::optional<std::string> value(const std::string &name);
    /// The two values of `--name FIRST SECOND`; nothing when absent.
    std::optional<std::pair<std::string, std::string>> pair(const std::string &name);
    /// A value that must be a whole number from 0 to `maximum`.
    std::optional<int> count(const std::string &name, int maximum);
    /// The first plain word, taken out; nothing when none is left.
    std::optional<std::string> word();
    /// Every plain word left, taken out.
    std::vector<std::string> words();

    /// Records a problem of the command's own (a missing word, two exclusive options).
    void fail(const std::string &problem);
    /// True when everything was understood and nothing is left over.
    bool finish();
    const std::string &problem() const { return m_problem; }

private:
    std::vector<std::string> m_words;
    std::string m_problem;
};

/// True when the text is a whole number from 0 to `maximum` in decimal digits.
std::optional<int> wholeNumber(const std::string &text, int maximum);

} // namespace tarnwick
