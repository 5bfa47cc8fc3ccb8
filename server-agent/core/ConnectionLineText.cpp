/*
 * Joins the four fields into one display line, each escaped, with every "|" turned into "\x7c" so
 * that only the separators split the columns.
 */
#include "ConnectionLineText.h"

#include "DisplayText.h"

namespace brisken {

std::string connectionLineForDisplay(const std::array<std::string, 4> &fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += " | ";
        for (const char c : vpn::escapedForDisplay(fields[i])) {
            if (c == '|')
                line += "\\x7c";
            else
                line += c;
        }
    }
    return line;
}

} // namespace brisken
