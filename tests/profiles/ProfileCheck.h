#pragma once

#include "ProcessRunner.h"

#include <cstdlib>
#include <string>
#include <vector>

/// What check_profile.py read from a profile: its JSON (keys sorted), or "fault: ...".
struct ProfileCheck
{
    bool ok = false;
    std::string json;
};

/// Reads the profile at `path` with the independent reader of its kind
/// ("mobileconfig", "nmconnection", "ps1", "text").
inline ProfileCheck checkProfile(const std::string &kind, const std::string &path)
{
    const char *source = std::getenv("SUITE_SOURCE_DIR");
    const auto result = vpn::ProcessRunner::run(
        "/usr/bin/python3",
        {std::string(source ? source : ".") + "/tests/profiles/check_profile.py", kind, path});
    return {result.started && result.exitStatus == 0, result.output};
}

/// The text as json.dumps(ensure_ascii=False) writes it.
inline std::string jsonText(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

inline std::string jsonText(const std::vector<std::string> &texts)
{
    std::string out = "[";
    for (const auto &text : texts)
        out += (out.size() > 1 ? ", " : "") + jsonText(text);
    return out + "]";
}

/// `"key": value` as it appears in the checker's output.
template <class Value> std::string jsonEntry(const std::string &key, const Value &value)
{
    return jsonText(key) + ": " + jsonText(value);
}
