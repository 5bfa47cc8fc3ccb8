#pragma once

#include "ClientConfigurationText.h"
#include "ProcessRunner.h"
#include "RecordingAlerts.h"
#include "TempDir.h"
#include "UserDefaults.h"
#include "core/ClientConfigurator.h"

#include <memory>

/// A client configurator on a temporary data folder, with memory defaults and
/// services that record what the configurator asked of them.
struct ClientSandbox
{
    pellory::ClientServices services()
    {
        pellory::ClientServices s;
        s.applicationSupportDirectory = data.str();
        s.defaults = &defaults;
        s.alerts = &alerts;
        s.workspace = &workspace;
        s.panels = &panels;
        s.pasteboard = &pasteboard;
        return s;
    }

    /// A fresh controller (a new run of the program on the same folder), started up.
    pellory::ClientConfigurator &start()
    {
        main = std::make_unique<pellory::ClientConfigurator>(services());
        main->start();
        return *main;
    }

    std::filesystem::path supportFolder() const
    {
        return data.path() / pellory::ClientConfigurator::kBundleIdentifier;
    }

    testsupport::TempDir data;
    vpn::MemoryUserDefaults defaults;
    testsupport::RecordingAlerts alerts;
    testsupport::RecordingWorkspace workspace;
    testsupport::ScriptedPanels panels;
    testsupport::RecordingPasteboard pasteboard;
    std::unique_ptr<pellory::ClientConfigurator> main;
};

/// A client configuration as the server configurator archives it: accounts, the
/// server's settings with both services, the secret and the public address.
inline vpn::PlistValue sampleConfiguration()
{
    using vpn::PlistValue;
    PlistValue settings =
        PlistValue::Dictionary{{"ActiveServers", PlistValue::Array{"com.apple.ppp.l2tp"}}};
    settings.setAt({"Servers", "com.apple.ppp.l2tp", "DNS", "OfferedServerAddresses"},
                   PlistValue::Array{"10.8.0.1", "9.9.9.9"});
    settings.setAt({"Servers", "com.apple.ppp.l2tp", "DNS", "OfferedSearchDomains"},
                   PlistValue::Array{"corp.example"});
    settings.setAt({"Servers", "com.apple.ppp.pptp", "PPP", "MPPEKeySize128"}, 1);
    return PlistValue::Dictionary{
        {"usersArray",
         PlistValue::Array{PlistValue::Dictionary{{"User", "anna"}, {"Password", "pw-a"}},
                           PlistValue::Dictionary{{"User", "marek"}, {"Password", "pw-m"}}}},
        {"settingDic", settings},
        {"sharedSecret", "the shared secret"},
        {"ipPublicAddress", "203.0.113.7"},
    };
}

inline std::string encoded(const vpn::PlistValue &configuration, const std::string &id)
{
    return *vpn::ClientConfigurationText::encode(configuration, id);
}

/// The property list at `path` as python3's plistlib reads it, as JSON with sorted
/// keys; "error: ..." when it cannot.
inline std::string plistlibJson(const std::string &path)
{
    const auto result = vpn::ProcessRunner::run(
        "/usr/bin/python3",
        {"-c",
         "import json, plistlib, sys\n"
         "with open(sys.argv[1], 'rb') as f:\n"
         "    print(json.dumps(plistlib.load(f, fmt=plistlib.FMT_XML), sort_keys=True))",
         path});
    if (!result.started || result.exitStatus != 0)
        return "error: python3 could not read " + path;
    std::string out = result.output;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}
