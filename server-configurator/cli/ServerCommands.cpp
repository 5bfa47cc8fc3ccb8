// show, set, start, stop, status and log: the server's settings and the daemon.
#include "Commands.h"
#include "DisplayText.h"
#include "TextOutput.h"
#include "VpnProtocol.h"
#include "VpnProtocols.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

namespace tarnwick {

using namespace TextOutput;

namespace {

/// How long start and stop wait for the process list to agree.
constexpr auto kDaemonWait = std::chrono::seconds(5);
// Five seconds of 100 ms polls: at most about 50 status checks.
constexpr auto kDaemonPoll = std::chrono::milliseconds(100);
/// Default and largest number of log lines printed.
constexpr int kDefaultLogLines = 20;
// Bounds --lines so count can check it, and so limits how far tail reads back.
constexpr int kMaxLogLines = 100000;
/// Longest shared secret generated.
constexpr int kMaxGeneratedSecret = 1024;

// Listed in the table's arranged order, as the window shows them.
std::vector<std::string> dnsServers(const ServerConfigurator &main)
{
    std::vector<std::string> result;
    for (const auto &record : main.controls.dnsServersTableController.arrangedObjects())
        result.push_back(record->dnsServer());
    return result;
}

std::vector<std::string> domains(const ServerConfigurator &main)
{
    std::vector<std::string> result;
    for (const auto &record : main.controls.domainsTableController.arrangedObjects())
        result.push_back(record->domain());
    return result;
}

/// A comma-separated list; empty items (",," or a trailing comma) are left out.
std::vector<std::string> commaList(const std::string &text)
{
    std::vector<std::string> items;
    std::stringstream stream(text);
    for (std::string item; std::getline(stream, item, ',');) {
        if (!item.empty())
            items.push_back(item);
    }
    return items;
}

// The match is case-sensitive: "ON" is recorded as a problem and yields nothing, so the setting is
// left alone and finish fails.
std::optional<bool> onOffValue(CommandArguments &arguments, const std::string &name)
{
    const auto text = arguments.value(name);
    if (!text)
        return std::nullopt;
    if (*text == "on" || *text == "off")
        return *text == "on";
    arguments.fail(name + " takes on or off, not \"" + *text + "\".");
    return std::nullopt;
}

/// Shows the passwords and the shared secret when asked, as the window's show
/// controls do: one request for rights covers both. False when it was refused.
bool revealSecrets(CommandSession &session)
{
    auto &main = session.main();
    // The box is switched on and its action run, as a click would. The box is read again
    // afterwards; when it is no longer on, the passwords were not revealed.
    main.controls.showPassword.setState(vpn::CheckBox::On);
    main.showPassword();
    if (!main.controls.showPassword.isOn()) {
        session.err() << "The passwords and the shared secret are shown to an administrator only. "
                      << session.rightsRefusal() << '\n';
        return false;
    }
    // Reached only once the passwords were revealed; the secret's box follows under the same
    // grant.
    main.controls.showSharedSecret.setState(vpn::CheckBox::On);
    main.procShowSharedSecret();
    return true;
}

void printSettings(ServerConfigurator &main, std::ostream &out)
{
    const auto &o = main.controls;
    // Masking follows the window: a hidden password column or a hidden secret field prints the
    // masked form.
    const bool passwordsShown = !o.tableColumnPasswordText.isHidden();
    // Each service gives two lines: its label with on or off, then its label with " range: " and
    // both addresses.
    for (const ServiceControls &service : o.services) {
        const std::string_view label = service.protocol.label();
        out << label << ": " << onOff(service.enabled.isOn()) << '\n'
            << label << " range: " << plain(service.firstAddress.stringValue()) << ' '
            << plain(service.lastAddress.stringValue()) << '\n';
    }
    out << "Server name: " << plain(o.serverName.stringValue()) << '\n'
        << "MPPE 128-bit: " << onOff(o.MPPEKeySize.isOn()) << '\n'
        << "DNS servers: " << joined(dnsServers(main)) << '\n'
        << "Search domains: " << joined(domains(main)) << '\n'
        << "Start at boot: " << onOff(o.StartVPNatStart.isOn()) << '\n'
        << "Shared secret: " << plain(shown(main.sharedSecretValue(), !o.Shared_Secret.isHidden()))
        << '\n'
        << "Accounts:\n";
    for (const auto &account : o.usersTableController.arrangedObjects())
        out << "  " << plain(account->user()) << ' '
            << plain(shown(account->password(), passwordsShown)) << '\n';
}

void printSettingsJson(ServerConfigurator &main, std::ostream &out)
{
    const auto &o = main.controls;
    const bool passwordsShown = !o.tableColumnPasswordText.isHidden();
    // The first service opens the object with '{', and each later one is preceded by ','.
    char separator = '{';
    for (const ServiceControls &service : o.services) {
        out << separator << json(std::string(service.protocol.commandWord()))
            << ":{\"enabled\":" << json(service.enabled.isOn()) << ",\"range\":"
            << json({service.firstAddress.stringValue(), service.lastAddress.stringValue()});
        // mppe128 is written only inside services that use MPPE, yet every copy reports the one
        // shared MPPEKeySize box.
        if (service.protocol.usesMppe())
            out << ",\"mppe128\":" << json(o.MPPEKeySize.isOn());
        out << '}';
        separator = ',';
    }
    out << ",\"serverName\":" << json(o.serverName.stringValue())
        << ",\"dnsServers\":" << json(dnsServers(main))
        << ",\"searchDomains\":" << json(domains(main))
        << ",\"startAtBoot\":" << json(o.StartVPNatStart.isOn()) << ",\"sharedSecret\":"
        << json(shown(main.sharedSecretValue(), !o.Shared_Secret.isHidden())) << ",\"accounts\":[";
    const auto &accounts = o.usersTableController.arrangedObjects();
    // A comma goes before every account but the first.
    for (size_t i = 0; i < accounts.size(); ++i)
        out << (i ? "," : "") << "{\"user\":" << json(accounts[i]->user())
            << ",\"password\":" << json(shown(accounts[i]->password(), passwordsShown)) << '}';
    out << "]}\n";
}

/// Waits until the process list says the daemon runs (or not); false when it
/// never did within the wait.
bool daemonReaches(const ServerConfigurator &main, bool running)
{
    // The state is checked before the deadline, so a daemon already in that state returns true at
    // once without sleeping.
    const auto deadline = std::chrono::steady_clock::now() + kDaemonWait;
    while (main.controlVPN() != running) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(kDaemonPoll);
    }
    return true;
}

int switchDaemon(CommandArguments &arguments, const SessionSource &source, bool on)
{
    // start and stop take no words of their own; anything left over is bad usage before any rights
    // are asked for.
    if (!arguments.finish())
        return kBadUsage;
    CommandSession &session = source();
    auto &main = session.main();
    // Only the stored settings are loaded: switching needs no read of the installed configuration.
    session.startWithoutServer();
    if (on)
        main.menuStartVPN();
    else
        main.menuStopVPN();
    // A script that never ran leaves nothing to wait for.
    const bool ran = main.privilegeProblem().empty();
    // When the script ran, this polls until the process list agrees. When it did not run, one look
    // at the current state decides, so a server already in the asked state still counts as
    // success.
    if (!(ran ? daemonReaches(main, on) : main.controlVPN() == on)) {
        session.err() << (on ? "The VPN server did not start." : "The VPN server did not stop.")
                      << '\n';
        // A privilege problem explains the failure; otherwise a failed start points at the log.
        if (!main.privilegeProblem().empty())
            session.err() << main.privilegeProblem() << '\n';
        else if (on)
            session.err() << "Its log says why: tarnwick log\n";
        return kFailure;
    }
    session.out() << (on ? "VPN ON" : "VPN OFF") << '\n';
    return kSuccess;
}

/// The last `lines` lines of the file; nothing when it cannot be read.
std::optional<std::string> tail(const std::string &path, int lines)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    // Read backwards in blocks until enough line ends are seen: a long log is never
    // read whole.
    const std::streamoff size = in.tellg();
    std::string text;
    // start walks back from the end in 64 KiB blocks, and each block is prepended to text.
    std::streamoff start = size;
    constexpr std::streamoff kBlock = 65536;
    auto lineEnds = [&text] {
        // A final line end closes the last line; it does not start another.
        const size_t count = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
        return !text.empty() && text.back() == '\n' ? count - 1 : count;
    };
    // Stops as soon as text holds enough line ends or the file's beginning is reached; a 3-line
    // file asked for 20 lines is read whole.
    while (start > 0 && lineEnds() < static_cast<size_t>(lines)) {
        const std::streamoff block = std::min(kBlock, start);
        start -= block;
        std::string chunk(static_cast<size_t>(block), '\0');
        in.seekg(start);
        if (!in.read(chunk.data(), block))
            return std::nullopt;
        text.insert(0, chunk);
    }
    // The scan goes back from the end, skipping a final line end, and stops just after the line
    // end that opens the last lines: for "a\nb\nc\n" and 2, from ends at 2 and "b\nc\n" is
    // returned.
    size_t from = text.size();
    if (!text.empty() && text.back() == '\n')
        --from;
    for (int seen = 0; from > 0; --from) {
        if (text[from - 1] == '\n' && ++seen == lines)
            break;
    }
    if (lines == 0)
        return std::string();
    // When the file has fewer lines than asked, from reached 0 and the whole text is returned.
    return text.substr(from);
}

} // namespace

int showCommand(CommandArguments &arguments, const SessionSource &source)
{
    // Flags and finish come before source(), so a mistake in the words reads nothing and asks for
    // no rights.
    const bool secrets = arguments.flag("--secrets");
    const bool asJson = arguments.flag("--json");
    if (!arguments.finish())
        return kBadUsage;
    CommandSession &session = source();
    // --secrets is honoured only after the configuration was read; a refusal ends the command
    // before anything is printed.
    if (!session.startReadingServer() || (secrets && !revealSecrets(session)))
        return kFailure;
    if (asJson)
        printSettingsJson(session.main(), session.out());
    else
        printSettings(session.main(), session.out());
    return kSuccess;
}

int setCommand(CommandArguments &arguments, const SessionSource &source)
{
    // --WORD on|off and --WORD-range START END for each protocol.
    struct ServiceChange
    {
        std::optional<bool> enabled;
        std::optional<std::pair<std::string, std::string>> range;
    };
    std::vector<ServiceChange> serviceChanges;
    bool anyServiceChange = false;
    // For a protocol whose commandWord is "l2tp", the options are --l2tp on|off and --l2tp-range
    // START END; serviceChanges keeps the vpnProtocols() order.
    for (const vpn::VpnProtocol *protocol : vpn::vpnProtocols()) {
        const std::string option = "--" + std::string(protocol->commandWord());
        ServiceChange change{onOffValue(arguments, option), arguments.pair(option + "-range")};
        anyServiceChange = anyServiceChange || change.enabled || change.range;
        serviceChanges.push_back(change);
    }
    const auto mppe = onOffValue(arguments, "--mppe128");
    const auto atBoot = onOffValue(arguments, "--start-at-boot");
    const auto serverName = arguments.value("--server-name");
    const auto dns = arguments.value("--dns");
    const auto searchDomains = arguments.value("--domains");
    const bool secretFromStdin = arguments.flag("--secret-stdin");
    const auto generated = arguments.count("--generate-secret", kMaxGeneratedSecret);
    // True only when a length was given and it is 0; an unreadable length is already a problem
    // from count.
    if (generated == 0)
        arguments.fail("--generate-secret needs a length of at least 1.");
    if (secretFromStdin && generated)
        arguments.fail("--secret-stdin and --generate-secret exclude each other.");
    // A set with nothing to change is bad usage, not an empty save.
    if (!anyServiceChange && !mppe && !atBoot && !serverName && !dns && !searchDomains &&
        !secretFromStdin && !generated)
        arguments.fail("Name at least one setting to change.");
    if (!arguments.finish())
        return kBadUsage;

    CommandSession &session = source();
    auto &main = session.main();
    std::optional<std::string> secret;
    // The secret line is read before the server is, so a missing or empty line fails without
    // starting the configurator.
    if (secretFromStdin && !(secret = session.secretLine("shared secret")))
        return kFailure;
    // A configuration that could not be read is refused by the save, which says why.
    session.startReadingServer();

    auto &o = main.controls;
    for (std::size_t i = 0; i < serviceChanges.size(); ++i) {
        // o.services is indexed by the same position, so it must list the services in
        // vpnProtocols() order.
        ServiceControls &service = o.services[i];
        const ServiceChange &change = serviceChanges[i];
        if (change.enabled)
            service.enabled.setState(*change.enabled ? vpn::CheckBox::On : vpn::CheckBox::Off);
        if (change.range) {
            service.firstAddress.setStringValue(change.range->first);
            service.lastAddress.setStringValue(change.range->second);
        }
    }
    if (mppe)
        o.MPPEKeySize.setState(*mppe ? vpn::CheckBox::On : vpn::CheckBox::Off);
    if (serverName) {
        // The text is set first and then its change action runs, as the window's field does on
        // editing.
        o.serverName.setStringValue(*serverName);
        main.changeServerName();
    }
    if (atBoot)
        o.StartVPNatStart.setState(*atBoot ? vpn::CheckBox::On : vpn::CheckBox::Off);
    if (dns) {
        // --dns replaces the whole list; an empty --dns "" leaves it empty.
        o.dnsServersTableController.removeAll();
        for (const auto &address : commaList(*dns)) {
            auto record = o.dnsServersTableController.newObject();
            record->setDnsServer(address);
            o.dnsServersTableController.addObject(record);
        }
    }
    if (searchDomains) {
        o.domainsTableController.removeAll();
        for (const auto &domain : commaList(*searchDomains)) {
            auto record = o.domainsTableController.newObject();
            record->setDomain(domain);
            o.domainsTableController.addObject(record);
        }
    }
    if (secret)
        main.setSharedSecretValue(*secret);
    if (generated) {
        // The length field is set and its change action run before generating, so the generator
        // uses the asked length.
        o.lengthGenSharedSecret.setStringValue(std::to_string(*generated));
        main.changeLengthSharedSecret();
        main.GenSharedSecret();
    }
    // Without --force, save refuses a running server or an unread configuration, and none of the
    // changes above reach the system files.
    return session.save();
}

int startCommand(CommandArguments &arguments, const SessionSource &source)
{
    return switchDaemon(arguments, source, true);
}

int stopCommand(CommandArguments &arguments, const SessionSource &source)
{
    return switchDaemon(arguments, source, false);
}

int statusCommand(CommandArguments &arguments, const SessionSource &source)
{
    const bool asJson = arguments.flag("--json");
    if (!arguments.finish())
        return kBadUsage;
    CommandSession &session = source();
    auto &main = session.main();
    // Only the running state is refreshed; the configuration is not read.
    main.setControlVPN();
    const std::string title = main.statusItem.title();
    // running is derived from the title: it is true only for exactly "VPN ON".
    if (asJson)
        session.out() << "{\"running\":" << json(title == "VPN ON") << ",\"status\":" << json(title)
                      << "}\n";
    else
        session.out() << title << '\n';
    return kSuccess;
}

int autoconfigCommand(CommandArguments &arguments, const SessionSource &source)
{
    const auto users = arguments.value("--users");
    if (!arguments.finish())
        return kBadUsage;
    CommandSession &session = source();
    if (!session.startReadingServer())
        return kFailure;
    auto &main = session.main();
    // The --users text goes into the window's field unchecked here; autoConfig judges it as the
    // window would.
    if (users)
        main.controls.countUsersAutoConfig.setStringValue(*users);
    // The window's action, its look-ups run at once; its messages are the result.
    session.alerts().sendSuccessTo(&session.out());
    // Failures show up as alert messages counted by outcome, not as a return value.
    main.autoConfig();
    return session.outcome();
}

int addressesCommand(CommandArguments &arguments, const SessionSource &source)
{
    if (!arguments.finish())
        return kBadUsage;
    CommandSession &session = source();
    // Needs no server files; the two look-ups fill the window's address fields, which are then
    // printed.
    session.startWithoutServer();
    auto &main = session.main();
    main.getLocalAddress();
    main.getPublicAddress();
    session.out() << plain(main.controls.showIpLocalAddress.stringValue()) << '\n'
                  << plain(main.controls.showIpPublicAddress.stringValue()) << '\n';
    return kSuccess;
}

int logCommand(CommandArguments &arguments, const SessionSource &source)
{
    // An absent --lines gives 20; an invalid one also gives 20 here, but its problem makes finish
    // fail.
    const int lines = arguments.count("--lines", kMaxLogLines).value_or(kDefaultLogLines);
    if (!arguments.finish())
        return kBadUsage;
    CommandSession &session = source();
    // The log path is mapped under the system root, so --system-root reads that root's log.
    const std::string path = session.main().services().paths.map(ServerConfigurator::kLogFile);
    const auto text = tail(path, lines);
    if (!text) {
        session.err() << "The server log could not be opened.\n" << path << '\n';
        return kFailure;
    }
    // The log holds what clients sent (account names): each line escaped.
    session.out() << vpn::safeLinesForTerminal(*text);
    return kSuccess;
}

} // namespace tarnwick
