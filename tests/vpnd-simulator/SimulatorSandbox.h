/*
 * Helpers that give each test a throwaway system root: they locate the fixtures, load the
 * published server settings, derive a PPTP variant from them, and turn user/password pairs into an
 * accounts plist and CHAP secrets text. Sandbox builds its SimulatorPaths from its own TempDir
 * root, and its write methods put each of the daemon's three input files at those paths, creating
 * missing folders for the plists. After a run, log() reads back the daemon's log, and splitLines
 * breaks any such text into lines for checks.
 */
#pragma once

#include "PlistValue.h"
#include "PropertyList.h"
#include "SimulatorPaths.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace simtest {

inline std::filesystem::path fixturesDir()
{
    // The SUITE_FIXTURES variable wins; otherwise the path is relative to the working directory,
    // so tests run from elsewhere fail the check in fixtureSettings.
    const char *dir = std::getenv("SUITE_FIXTURES");
    return dir ? std::filesystem::path(dir) : std::filesystem::path("../shared/fixtures");
}

/// The real server configuration published with the fixtures (L2TP only, pool
/// 192.168.1.150 to 192.168.1.200, MaximumSessions 128).
inline vpn::PlistValue fixtureSettings()
{
    auto value = vpn::PropertyList::readFile(
        fixturesDir() / "vpnd/peel_blog_2012_com.apple.RemoteAccessServers.plist");
    // EXPECT rather than ASSERT: a missing fixture marks the test failed but still returns an
    // empty PlistValue, so callers keep running on empty settings.
    EXPECT_TRUE(value.has_value()) << "fixture missing; is SUITE_FIXTURES set?";
    return value.value_or(vpn::PlistValue());
}

/// The fixture with a PPTP service beside its L2TP one (pool 10.0.0.2 to 10.0.0.9),
/// both active in the given order.
inline vpn::PlistValue fixtureSettingsWithPptp(vpn::PlistValue::Array activeServers)
{
    vpn::PlistValue settings = fixtureSettings();
    // Copies the L2TP service dictionary; the dereference requires that entry to exist in the
    // fixture.
    vpn::PlistValue pptp = *settings.at({"Servers", "com.apple.ppp.l2tp"});
    pptp.setAt({"Interface", "SubType"}, "PPTP");
    pptp.setAt({"IPv4", "DestAddressRanges"}, vpn::PlistValue::Array{"10.0.0.2", "10.0.0.9"});
    settings.setAt({"Servers", "com.apple.ppp.pptp"}, pptp);
    // The order of this array is the order the services become active, as the caller passed it.
    settings.setAt({"ActiveServers"}, std::move(activeServers));
    return settings;
}

inline vpn::PlistValue accounts(const std::vector<std::pair<std::string, std::string>> &list)
{
    vpn::PlistValue::Array array;
    for (const auto &[user, password] : list)
        array.push_back(vpn::PlistValue::Dictionary{{"User", user}, {"Password", password}});
    return array;
}

/// The CHAP secrets lines the configurator writes for these accounts.
inline std::string chapSecrets(const std::vector<std::pair<std::string, std::string>> &list)
{
    std::string text;
    for (const auto &[user, password] : list)
        text += "\"" + user + "\" * \"" + password + "\" * \n";
    return text;
}

/// A sandbox system root holding the three files the daemon reads.
class Sandbox
{
public:
    // The initializer reads root.str(), which is correct only because root is declared before
    // paths and so is constructed first.
    Sandbox() : paths(vpn::simulator::SimulatorPaths::from(vpn::SystemPaths(root.str()))) {}

    void writeSettings(const vpn::PlistValue &settings)
    {
        writePlist(paths.remoteAccessSettings, settings);
    }
    void writeAccounts(const vpn::PlistValue &list) { writePlist(paths.accounts, list); }
    void writeChapSecrets(const std::string &text)
    {
        testsupport::writeFile(paths.chapSecrets, text);
    }

    /// Fixture settings, alice/pw-alice and bob/pw-bob.
    void installDefault()
    {
        const std::vector<std::pair<std::string, std::string>> users{{"alice", "pw-alice"},
                                                                     {"bob", "pw-bob"}};
        writeSettings(fixtureSettings());
        writeAccounts(accounts(users));
        writeChapSecrets(chapSecrets(users));
    }

    std::string log() const { return testsupport::readFile(paths.log); }

    // Must stay declared above paths; reordering the two fields would build paths from an
    // unconstructed TempDir.
    testsupport::TempDir root;
    vpn::simulator::SimulatorPaths paths;

private:
    // ASSERT_TRUE inside a void helper returns only from this helper; the calling test goes on
    // after the failure is recorded.
    static void writePlist(const std::filesystem::path &path, const vpn::PlistValue &value)
    {
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(vpn::PropertyList::writeFile(path, value, vpn::PropertyList::Format::Xml));
    }
};

// A final newline adds no empty line: "a\n\nb\n" gives "a", "", "b", and empty text gives no
// lines.
inline std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace simtest
