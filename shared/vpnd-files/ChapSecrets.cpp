/*
 * Parses the CHAP secrets file line by line into entries, splitting each line into words with
 * quote handling. Entries keep file order and their line number, so find returns the earliest
 * match and refusedAccount can point back into the file.
 */
#include "ChapSecrets.h"

#include "AccountText.h"

namespace vpn::vpnd {

namespace {

bool isBlank(char c)
{
    // '\n' is absent because parse already cuts lines on it; '\r' counts as a blank, so a CRLF
    // line ends cleanly.
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// Splits one line into words; false on an unterminated quote.
bool splitWords(std::string_view line, std::vector<std::string> &words)
{
    std::size_t pos = 0;
    while (true) {
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        // '#' starts a comment only at the start of a word; inside a word such as a#b it is an
        // ordinary character.
        if (pos >= line.size() || line[pos] == '#')
            return true;
        std::string word;
        while (pos < line.size() && !isBlank(line[pos])) {
            // A quote can open anywhere in a word, and its contents are appended without the
            // quotes, so ab"c d"e is the one word abc de; blanks inside stay because the closing
            // quote is found before blank scanning resumes.
            if (line[pos] == '"') {
                const std::size_t close = line.find('"', pos + 1);
                if (close == std::string_view::npos)
                    return false;
                word.append(line.substr(pos + 1, close - pos - 1));
                pos = close + 1;
            } else {
                word.push_back(line[pos++]);
            }
        }
        words.push_back(std::move(word));
    }
}

} // namespace

Checked<ChapSecrets> ChapSecrets::parse(std::string_view text)
{
    ChapSecrets result;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // When no newline remains, start becomes size plus one and ends the loop, so a trailing
        // newline adds no empty final line.
        start = end + 1;
        ++lineNumber;

        std::vector<std::string> words;
        if (!splitWords(line, words))
            return Checked<ChapSecrets>::failure("line " + std::to_string(lineNumber) +
                                                 " has a quote that is not closed");
        // Blank and comment-only lines are skipped but still counted, so line numbers match the
        // file.
        if (words.empty())
            continue;
        if (words.size() < 3)
            return Checked<ChapSecrets>::failure("line " + std::to_string(lineNumber) +
                                                 " does not hold client, server and secret");
        ChapSecret entry;
        entry.client = std::move(words[0]);
        entry.server = std::move(words[1]);
        entry.secret = std::move(words[2]);
        entry.line = lineNumber;
        // Words past the third become the allowed addresses; exactly three words give an empty
        // list.
        entry.addresses.assign(std::make_move_iterator(words.begin() + 3),
                               std::make_move_iterator(words.end()));
        result.m_entries.push_back(std::move(entry));
    }
    return result;
}

const ChapSecret *ChapSecrets::find(std::string_view client) const
{
    for (const auto &entry : m_entries) {
        if (entry.client == client)
            return &entry;
    }
    return nullptr;
}

std::string ChapSecrets::refusedAccount() const
{
    for (const auto &entry : m_entries) {
        const std::string where = "line " + std::to_string(entry.line) + ": ";
        // A refused name is not repeated: it may hold anything.
        if (auto problem = accountNameProblem(entry.client); !problem.empty())
            return where + "the account name " + problem;
        if (auto problem = accountPasswordProblem(entry.secret); !problem.empty())
            return where + "the password of the account \"" + entry.client + "\" " + problem;
    }
    return {};
}

} // namespace vpn::vpnd
