/*
 * Decides how charon does ESP for the services that use IPsec, which plugins it loads, and writes
 * its settings text. chooseIpsecBackend weighs the kernel's abilities against the IPsec modes the
 * services use, charonPlugins turns that choice and the services' own needs into an ordered list
 * without repeats, and charonSettingsText writes that list into the settings together with the
 * vici socket and the log file.
 */
#include "CharonSettings.h"

#include <algorithm>

namespace vpn::vpnd {

namespace {

constexpr const char *kKernelEsp = "kernel-netlink";
constexpr const char *kUserSpaceEsp = "kernel-libipsec";

// What every IPsec service needs: sockets for IKE, vici for swanctl, random
// numbers and nonces, the crypto the proposals name (OpenSSL, with strongSwan's
// own as the fallback), key derivation, and certificates and public keys for
// services that prove themselves with one.
constexpr const char *kCommonPlugins[] = {
    "socket-default", "vici",   "random",     "nonce",       "openssl", "kdf",   "aes",
    "sha1",           "sha2",   "hmac",       "gcm",         "pem",     "pkcs1", "pkcs8",
    "x509",           "pubkey", "revocation", "constraints",
};

} // namespace

IpsecBackend chooseIpsecBackend(const std::vector<const ServiceEngines *> &ipsecServices,
                                const KernelAbilities &kernel)
{
    // True when at least one of the given services uses IPsec in this mode.
    const auto uses = [&](IpsecUse use) {
        return std::ranges::any_of(ipsecServices,
                                   [&](const ServiceEngines *s) { return s->ipsecUse() == use; });
    };
    // The checks go in this order: the kernel's ESP wins whenever it exists, then no tunnel-mode
    // service or no TUN device leaves the kernel's back end with a reason saying SAs will fail,
    // and only then is charon's own ESP picked, with a note when some service needs transport
    // mode.
    if (kernel.esp)
        return {kKernelEsp, "the kernel has ESP"};
    if (!uses(IpsecUse::Tunnel))
        return {kKernelEsp,
                "the kernel has no ESP and charon's own ESP cannot do transport mode: IKE "
                "answers, but no IPsec SA can be installed"};
    if (!kernel.tun)
        return {kKernelEsp, "the kernel has no ESP and there is no /dev/net/tun for charon's own "
                            "ESP: IKE answers, but no IPsec SA can be installed"};
    if (uses(IpsecUse::Transport))
        return {kUserSpaceEsp, "the kernel has no ESP: charon's own ESP carries the tunnel-mode "
                               "services; L2TP's transport mode cannot work on it"};
    return {kUserSpaceEsp, "the kernel has no ESP: charon does ESP itself over a TUN device"};
}

std::vector<std::string> charonPlugins(const IpsecBackend &backend,
                                       const std::vector<const ServiceEngines *> &ipsecServices)
{
    std::vector<std::string> plugins;
    // Keeps the first place of each plugin and drops later repeats, so the order of first mention
    // is the load order.
    const auto add = [&](const std::string &plugin) {
        if (std::ranges::find(plugins, plugin) == plugins.end())
            plugins.push_back(plugin);
    };
    // The ESP back end must come before kernel-netlink, which would else take the
    // IPsec part too; kernel-netlink stays for routes and addresses.
    add(backend.plugin);
    // When the back end is already kernel-netlink this adds nothing; with kernel-libipsec the list
    // starts "kernel-libipsec kernel-netlink socket-default vici ...".
    add(kKernelEsp);
    for (const char *plugin : kCommonPlugins)
        add(plugin);
    // Plugins a service asks for come last and are skipped when a common one already named them.
    for (const ServiceEngines *service : ipsecServices) {
        for (const std::string &plugin : service->charonPlugins())
            add(plugin);
    }
    return plugins;
}

std::string charonSettingsText(const std::vector<std::string> &plugins, const RenderTarget &target)
{
    std::string load;
    // Joins the names with single spaces and no space at either end.
    for (const std::string &plugin : plugins)
        load += (load.empty() ? "" : " ") + plugin;
    // The vici socket path is built from the runtime folder, which the renderer only accepts after
    // isPlainPath has turned down blanks and quotes.
    return "# strongSwan's IKE daemon as vpnd runs it; written by vpnd, removed when it stops\n"
           "charon {\n"
           "  # Only these plugins, whatever else is installed on the machine.\n"
           "  load_modular = no\n"
           "  load = " +
           load +
           "\n"
           "  plugins {\n"
           "    vici {\n"
           "      socket = unix://" +
           target.runtimeFolder +
           "/charon.vici\n"
           "    }\n"
           "  }\n"
           "  filelog {\n"
           "    vpnd {\n"
           "      path = " +
           target.engineLog +
           "\n"
           "      append = yes\n"
           "      time_format = %b %e %T\n"
           "      default = 1\n"
           "      flush_line = yes\n"
           "    }\n"
           "  }\n"
           "}\n";
}

} // namespace vpn::vpnd
