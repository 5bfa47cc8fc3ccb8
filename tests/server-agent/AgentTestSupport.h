/*
 * Fakes for every service a brisken::ServerAgent is given, plus a rig that wires them into one
 * AgentServices and builds the agent over a temporary root. Each fake records what the agent asks
 * of it (listings read, URLs fetched, mails sent, files and links opened) in public fields that a
 * test reads after driving the agent. Most fakes answer from fields the test fills beforehand.
 * AgentRig declares the fakes before services and agent, so they already exist when its
 * constructor stores their addresses in services.
 */
#pragma once

#include "FakeProcessList.h"
#include "LoginItems.h"
#include "ManualClock.h"
#include "ManualScheduler.h"
#include "ServerAgent.h"
#include "TempDir.h"
#include "UserDefaults.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace agenttest {

/// A routing table whose listing the test writes.
class FixedRoutingTable : public vpn::RoutingTable
{
public:
    // Counts each call in asked, so a test can see whether the agent read the table. It returns
    // whatever listing holds at that moment; mutable lets the const override count.
    std::string numericListing() const override
    {
        ++asked;
        return listing;
    }
    std::string listing;
    mutable int asked = 0;
};

/// The BSD `netstat -rn` layout with one default route per connected client.
inline std::string routingListing(const std::vector<std::string> &clients)
{
    // The header lines and the two routes without ppp carry no client. Each client adds a default
    // line whose interface is ppp plus its index, with the client's address in the second column;
    // two clients give lines on ppp0 and ppp1.
    std::string text = "Routing tables\n\nInternet:\n"
                       "Destination        Gateway            Flags        Refs      Use   Netif\n"
                       "default            192.168.1.1        UGSc           12      300     en0\n"
                       "127                127.0.0.1          UCS             0        0     lo0\n";
    for (size_t i = 0; i < clients.size(); ++i)
        text += "default            " + clients[i] + "           UGScI           1        0   ppp" +
                std::to_string(i) + "\n";
    return text;
}

/// Web requests answered from a table; unknown addresses fail like a dead server.
class FakeHttpClient : public vpn::HttpClient
{
public:
    // Records every URL first. A known URL answers status 200 with its stored body; any other URL
    // gives a failed response with status 0 and an error text.
    vpn::HttpResponse get(const std::string &url) override
    {
        requested.push_back(url);
        auto it = bodies.find(url);
        if (it == bodies.end())
            return {false, 0, {}, "cannot connect"};
        return {true, 200, it->second, {}};
    }
    // Background fetches are only recorded and never answered.
    void getInBackground(const std::string &url) override { background.push_back(url); }

    std::map<std::string, std::string> bodies;
    std::vector<std::string> requested;
    std::vector<std::string> background;
};

/// Keeps every mail instead of sending it; can be told to fail.
class RecordingMailSender : public vpn::MailSender
{
public:
    // Records message and server before choosing the outcome, so a failed send still shows in
    // sent. An empty failWith means success; any other text becomes the error.
    vpn::MailResult send(const vpn::MailMessage &message, const vpn::SmtpServer &server) override
    {
        sent.push_back(message);
        servers.push_back(server);
        if (!failWith.empty())
            return {false, failWith};
        return {true, {}};
    }
    std::vector<vpn::MailMessage> sent;
    std::vector<vpn::SmtpServer> servers;
    std::string failWith;
};

// Records each opened file and URL and reports success for every one; nothing is actually opened.
class RecordingWorkspace : public vpn::Workspace
{
public:
    bool openFile(const std::string &path) override
    {
        files.push_back(path);
        return true;
    }
    bool openUrl(const std::string &url) override
    {
        urls.push_back(url);
        return true;
    }
    std::vector<std::string> files;
    std::vector<std::string> urls;
};

// The rig stores this URL under publicAddressURL. serveAddress puts a body under the same key;
// without one, the address lookup gets FakeHttpClient's connection failure.
inline constexpr const char *kAddressUrl = "http://127.0.0.1:9/ip";
/// The group the fake group database calls "adm".
inline constexpr unsigned kLogReadersGroup = 4243;

/// An agent over a sandbox root with every service faked; the log lives at
/// `logPath()`.
struct AgentRig
{
    AgentRig()
    {
        // System paths are rooted in the sandbox, so logPath maps the daemon's log path to a file
        // under root.
        services.paths = vpn::SystemPaths(root.str() + "/system");
        services.defaults = &defaults;
        services.scheduler = &scheduler;
        services.clock = &clock;
        services.processes = &processes;
        services.routes = &routes;
        services.http = &http;
        services.mail = &mail;
        services.smtpPassword = &password;
        services.workspace = &workspace;
        services.loginItems = &loginItems;
        services.resourceDir = ":/brisken";
        services.programPath = "/opt/brisken/bin/brisken";
        // Only kLogReadersGroup has a name; any other group id maps to an empty string.
        services.groupName = [](unsigned gid) {
            return gid == kLogReadersGroup ? std::string("adm") : std::string();
        };
        // Written before the agent is constructed, so the URL is already present when the agent
        // first reads its defaults.
        defaults.setString("publicAddressURL", kAddressUrl);
        agent = std::make_unique<brisken::ServerAgent>(services);
    }

    std::string logPath() const { return services.paths.map("/var/log/ppp/vpnd.log"); }
    void writeLog(const std::string &text) const { testsupport::writeFile(logPath(), text); }
    void serveAddress(const std::string &body) { http.bodies[kAddressUrl] = body; }

    testsupport::TempDir root;
    vpn::MemoryUserDefaults defaults;
    testsupport::ManualScheduler scheduler;
    testsupport::ManualClock clock;
    testsupport::FakeProcessList processes;
    FixedRoutingTable routes;
    FakeHttpClient http;
    RecordingMailSender mail;
    // Declared after root, so root.str() is valid when this initializer runs.
    vpn::SecretFile password{root.str() + "/config/brisken.smtp-password"};
    RecordingWorkspace workspace;
    vpn::XdgAutostart loginItems{root.str() + "/autostart"};
    brisken::AgentServices services;
    // Declared last, so it is destroyed first, before the fakes whose addresses services holds.
    std::unique_ptr<brisken::ServerAgent> agent;
};

} // namespace agenttest
