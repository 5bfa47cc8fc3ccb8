// netstat-simulator: a SIMULATED `netstat -rn` for tests and the demo sandbox. It
// prints a fixed numeric routing table in the BSD layout plus the routes of the
// clients that a running vpnd-simulator has accepted. It reads nothing from the
// real network stack.
#include "ClientTable.h"
#include "PidFile.h"
#include "RoutingTable.h"
#include "SimulatorPaths.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

int usage()
{
    std::fputs("usage: netstat-simulator -rn [--system-root DIR]\n"
               "A simulator of `netstat -rn`: the routing table of a host running "
               "vpnd-simulator.\n",
               stderr);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace vpn::simulator;
    bool routes = false;
    bool numeric = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--system-root") {
            ++i;
            continue;
        }
        if (arg.starts_with("--system-root="))
            continue;
        if (arg == "--help") {
            usage();
            return 0;
        }
        if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-')
            return usage();
        for (const char flag : arg.substr(1)) {
            if (flag == 'r')
                routes = true;
            else if (flag == 'n')
                numeric = true;
            else
                return usage();
        }
    }
    // Only the routing table, and only numerically, is simulated.
    if (!routes || !numeric)
        return usage();

    const auto paths = SimulatorPaths::from(vpn::SystemPaths::fromArguments(argc, argv));
    ClientTable table;
    // A daemon that was killed leaves its table behind, but its links are gone.
    if (PidFile::holder(paths.pidFile)) {
        auto loaded = ClientTable::load(paths.clientTable);
        if (!loaded) {
            std::fprintf(stderr, "netstat-simulator: %s\n", loaded.error().c_str());
            return 1;
        }
        table = std::move(loaded.value());
    }
    std::fputs(routingTable(table.clients).c_str(), stdout);
    return 0;
}
