/*
 * Turns the checked input into the set of files the engines read and the order in which vpnd runs
 * the services. plan validates the paths and secrets, plans the addresses, then walks the service
 * table and collects each active service's own files, leaving out repeated names. It adds charon's
 * settings and swanctl.conf when some service uses IPsec, and always adds the NAT table and the
 * two PPP hooks. render runs plan and keeps only the files.
 */
#include "EngineConfigRenderer.h"

#include "ServiceEngineTable.h"
#include "ShellQuote.h"

#include <algorithm>

namespace vpn::vpnd {

namespace {

// The engines' files take paths unquoted.
bool isPlainPath(std::string_view path)
{
    // A path counts as plain only when it is absolute and has no byte at or below space, no quote,
    // backslash, '#', ';' or DEL; bytes above 0x7f are let through.
    return !path.empty() && path.front() == '/' && std::ranges::none_of(path, [](unsigned char c) {
        return c <= ' ' || c == '"' || c == '\'' || c == '\\' || c == '#' || c == ';' || c == 0x7f;
    });
}

// Each IPsec service adds its connections, pools and secrets to one shared swanctl.conf; the pools
// block is left out when no service gave any.
std::string swanctlConf(
    const std::vector<std::pair<const ServiceEngines *, const ServicePlan *>> &ipsecServices,
    const EngineInput &input, const RenderTarget &target)
{
    std::string connections;
    std::string pools;
    std::string secrets;
    for (const auto &[engines, plan] : ipsecServices) {
        connections += engines->swanctlConnections(*plan, input, target);
        pools += engines->swanctlPools(*plan);
        secrets += engines->swanctlSecrets(*plan, input);
    }
    return "# The IPsec layer of the active services; written by vpnd, removed when it stops\n"
           "connections {\n" +
           connections + "}\n" + (pools.empty() ? "" : "pools {\n" + pools + "}\n") +
           "secrets {\n" + secrets + "}\n";
}

std::string nftables(const std::vector<ServicePlan> &plans)
{
    std::string pools;
    for (const auto &plan : plans) {
        for (const AddressRun &run : plan.pool)
            pools += std::string(pools.empty() ? "" : ", ") + run.first.toString() + "-" +
                     run.last.toString();
    }
    // The first "table ip" line creates the table if it is missing, so the delete that follows
    // cannot fail on a fresh start.
    const std::string table = EngineConfigRenderer::kNatTable;
    // Deleting first makes loading it again (after a crash) replace, not add.
    return "# Forwarding and NAT for the VPN clients; vpnd removes the table when it stops\n"
           "table ip " +
           table +
           "\n"
           "delete table ip " +
           table +
           "\n"
           "table ip " +
           table +
           " {\n"
           "  chain forward {\n"
           "    type filter hook forward priority filter; policy accept;\n"
           "    ip saddr { " +
           pools +
           " } accept\n"
           "    ip daddr { " +
           pools +
           " } ct state established,related accept\n"
           "  }\n"
           "  chain postrouting {\n"
           "    type nat hook postrouting priority srcnat; policy accept;\n"
           "    ip saddr { " +
           pools +
           " } oifname != \"ppp*\" masquerade\n"
           "  }\n"
           "}\n";
}

// Builds a shell script that picks the service label by the link's local address and then runs
// vpnd with the event; a link whose local address belongs to no PPP service ends with exit 0 and
// vpnd is not run.
std::string hook(const std::vector<ServicePlan> &plans, const RenderTarget &target,
                 const char *event)
{
    std::string text = "#!/bin/sh\n"
                       "# Tells vpnd of a client link its engines brought up or down; installed\n"
                       "# by vpnd while it runs. pppd's ip-up and ip-down run it with the link's\n"
                       "# addresses in PPP_LOCAL and PPP_REMOTE and the account in PEERNAME.\n"
                       "case \"$PPP_LOCAL\" in\n";
    for (const auto &plan : plans) {
        const ServiceEngines *engines = serviceEnginesFor(plan.service->label);
        // Only services whose engines make PPP links get a case arm; the local address is unique
        // to each pool's neighbourhood, which is what lets it name the service.
        if (engines && engines->hasPppLinks())
            text += plan.local.toString() + ") label=" + plan.service->label + " ;;\n";
    }
    text += "*) exit 0 ;;\n"
            "esac\n"
            "exec " +
            vpn::shellQuote(target.vpndProgram);
    // The system root is passed on only when one is set, so the hook reaches the same root this
    // vpnd was given.
    if (!target.systemRoot.empty())
        text += " --system-root " + vpn::shellQuote(target.systemRoot);
    text += std::string(" ") + event + " \"$label\"\n";
    return text;
}

} // namespace

Checked<EnginePlan> EngineConfigRenderer::plan(const EngineInput &input, const RenderTarget &target)
{
    using Result = Checked<EnginePlan>;
    // These checks come first because the hooks and the engines' files embed both paths without
    // quoting.
    if (!isPlainPath(target.runtimeFolder))
        return Result::failure("the runtime folder '" + target.runtimeFolder +
                               "' is not a plain absolute path");
    if (!isPlainPath(target.vpndProgram))
        return Result::failure("the program path '" + target.vpndProgram +
                               "' is not a plain absolute path");
    // Checked when the files were read too; the engines never get what pppd misreads.
    if (auto refused = input.secrets.refusedAccount(); !refused.empty())
        return Result::failure("the CHAP secrets, " + refused);
    // Overlapping pools or a pool with no free neighbour stop everything before any file is
    // produced.
    auto plans = planAddresses(input.server);
    if (!plans)
        return Result::failure(plans.error());

    // The services in the table's order, whatever order the settings list them in.
    EnginePlan result;
    std::vector<std::pair<const ServiceEngines *, const ServicePlan *>> ipsecServices;
    std::vector<const ServiceEngines *> ipsecEngines;
    std::vector<RenderedFile> ownFiles;
    // Walking the table rather than the plans fixes the run order; a plan is matched to the
    // engines its label maps to.
    for (const ServiceEngines *engines : serviceEngines()) {
        const auto plan = std::ranges::find_if(*plans, [&](const ServicePlan &p) {
            return serviceEnginesFor(p.service->label) == engines;
        });
        if (plan == plans->end())
            continue;
        if (auto refused = engines->refusal(input); !refused.empty())
            return Result::failure(refused);
        result.services.push_back(engines);
        if (engines->ipsecUse() != IpsecUse::None) {
            // The ServicePlan pointers point into `plans`, which lives only for this call; they
            // are used before it returns.
            ipsecServices.emplace_back(engines, &*plan);
            ipsecEngines.push_back(engines);
        }
        auto files = engines->files(*plan, target);
        for (RenderedFile &file : engines->credentialFiles(input))
            files.push_back(std::move(file));
        for (RenderedFile &file : files) {
            // Services of one kind share some files (the IPsec clients' hook).
            if (std::ranges::find(ownFiles, file.name, &RenderedFile::name) == ownFiles.end())
                ownFiles.push_back(std::move(file));
        }
    }
    // Runs after the loop because the loop only visits labels the table knows; a plan whose label
    // has no engines is caught here.
    for (const ServicePlan &plan : *plans) {
        if (!serviceEnginesFor(plan.service->label))
            return Result::failure("vpnd has no engines for the " + plan.service->label +
                                   " service");
    }

    // charon's settings and swanctl.conf come first in the file list, then the services' own
    // files, then the NAT table and the executable hooks (mode 0755).
    if (!ipsecServices.empty()) {
        result.ipsec = true;
        result.backend = chooseIpsecBackend(ipsecEngines, input.kernel);
        result.files.push_back(
            {kCharonSettings,
             charonSettingsText(charonPlugins(result.backend, ipsecEngines), target)});
        result.files.push_back({kSwanctlConf, swanctlConf(ipsecServices, input, target)});
    }
    for (RenderedFile &file : ownFiles)
        result.files.push_back(std::move(file));
    result.files.push_back({kNftables, nftables(*plans)});
    result.files.push_back({kIpUpHook, hook(*plans, target, "--link-up"), 0755});
    result.files.push_back({kIpDownHook, hook(*plans, target, "--link-down"), 0755});
    return result;
}

Checked<std::vector<RenderedFile>> EngineConfigRenderer::render(const EngineInput &input,
                                                                const RenderTarget &target)
{
    // Any refusal from plan is passed on with its message; otherwise the plan's service list and
    // back end are dropped.
    auto planned = plan(input, target);
    if (!planned)
        return Checked<std::vector<RenderedFile>>::failure(planned.error());
    return std::move(planned.value().files);
}

} // namespace vpn::vpnd
