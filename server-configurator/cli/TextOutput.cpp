#include "TextOutput.h"

#include <cstdio>

namespace tarnwick {

namespace TextOutput {

std::string json(const std::string &text)
{
    std::string result = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            result += "\\\"";
            break;
        case '\\':
            result += "\\\\";
            break;
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                result += escaped;
            } else {
                result += static_cast<char>(c);
            }
        }
    }
    return result + "\"";
}

std::string json(bool value)
{
    return value ? "true" : "false";
}

std::string json(const std::vector<std::string> &texts)
{
    std::string result = "[";
    for (const auto &text : texts)
        result += (result.size() > 1 ? "," : "") + json(text);
    return result + "]";
}

std::string joined(const std::vector<std::string> &texts)
{
    std::string result;
    for (const auto &text : texts)
        result += (result.empty() ? "" : " ") + text;
    return result;
}

std::string onOff(bool on)
{
    return on ? "on" : "off";
}

std::string shown(const std::string &value, bool visible)
{
    return visible || value.empty() ? value : std::string(kMasked);
}

} // namespace TextOutput

} // namespace tarnwick
