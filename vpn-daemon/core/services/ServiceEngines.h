#pragma once

#include "AddressPlan.h"
#include "ChapSecrets.h"
#include "Checked.h"

#include <string>
#include <string_view>
#include <vector>

namespace vpn::vpnd {

/// One file the engines read, as vpnd writes it into its runtime folder.
struct RenderedFile
{
    std::string name; ///< file name inside the runtime folder
    std::string text;
    unsigned mode = 0600;
};

/// Where the rendered files point the engines, and how the PPP hooks call back.
struct RenderTarget
{
    /// The root-only folder the files are written to; every file names its
    /// neighbours by absolute path.
    std::string runtimeFolder;
    /// The vpnd program the PPP hooks run to report a link going up or down.
    std::string vpndProgram;
    /// The system root vpnd serves ("" for the real system), handed to the hooks.
    std::string systemRoot;
    /// The engines' log, where charon writes too: it outlives the runtime folder, so
    /// an IKE failure can still be read after the server stopped.
    std::string engineLog;
};

/// What this machine's kernel can do for the engines.
struct KernelAbilities
{
    /// The kernel encrypts ESP itself (IPsec SAs in xfrm, transport and tunnel mode).
    bool esp = true;
    /// /dev/net/tun exists: charon can do ESP in user space (tunnel mode only).
    bool tun = true;
};

/// What the engines serve: the checked settings and accounts, the IPsec key and
/// what the kernel offers.
struct EngineInput
{
    const ServerConfig &server;
    const ChapSecrets &secrets;
    std::string presharedKey;
    KernelAbilities kernel{};
    /// The server certificate and its key (PEM), for the services that prove the
    /// server with one; read from ServerCertificates' folder.
    std::string serverCertificate;
    std::string serverKey;
};

/// A port an engine listens on, and the distribution's service that would hold it
/// when it runs beside vpnd.
struct ServicePort
{
    bool tcp = false;
    unsigned number = 0;
    const char *what = "";   ///< the protocol's word for the administrator: "IKE", "L2TP"
    const char *heldBy = ""; ///< the Debian service of the same engine
};

/// One engine process: how vpnd starts it, and the port that says it is ready.
struct EngineLaunch
{
    std::string name;
    std::vector<std::string> command;
    std::vector<std::string> environment;
    ServicePort ready;
};

/// How a service uses IPsec, which decides charon's kernel back end.
enum class IpsecUse {
    None,
    /// Transport mode (L2TP's UDP port): only the kernel's ESP can carry it.
    Transport,
    /// Tunnel mode: the kernel's ESP, or charon's own in user space.
    Tunnel,
};

/// What a protocol's service needs from vpnd beyond the settings file: the IPsec
/// connections it gives charon, the engines it runs beside charon and their files,
/// the ports they bind, and the programs that must be installed. vpnd goes over the
/// table of these (ServiceEngineTable.h) and never names a protocol.
class ServiceEngines
{
public:
    virtual ~ServiceEngines() = default;

    /// The protocol's label, as the settings' interface SubType and the log name it.
    virtual std::string_view label() const = 0;
    /// Whether its clients come in over PPP links that pppd's hooks report.
    virtual bool hasPppLinks() const { return false; }
    /// Whether its clients' arrivals and departures reach vpnd's log (`--link-up`).
    virtual bool reportsLinks() const { return hasPppLinks(); }

    virtual IpsecUse ipsecUse() const { return IpsecUse::None; }
    /// charon plugins it needs beyond the common set (EAP methods, XAuth back ends).
    virtual std::vector<std::string> charonPlugins() const { return {}; }
    /// Its connections in swanctl.conf's "connections" section, and its entries in
    /// "secrets".
    virtual std::string swanctlConnections(const ServicePlan &, const EngineInput &,
                                           const RenderTarget &) const
    {
        return {};
    }
    virtual std::string swanctlSecrets(const ServicePlan &, const EngineInput &) const
    {
        return {};
    }
    /// Its entries in swanctl.conf's "pools": the virtual addresses charon hands out.
    virtual std::string swanctlPools(const ServicePlan &) const { return {}; }
    /// Whether it proves the server with the certificate of the server name.
    virtual bool usesServerCertificate() const { return false; }
    /// What swanctl loads from beside its file for it: certificates in "x509/",
    /// keys in "private/".
    virtual std::vector<RenderedFile> credentialFiles(const EngineInput &) const { return {}; }
    /// Refuses, with the reason, what it cannot serve (a missing key, ...).
    virtual std::string refusal(const EngineInput &) const { return {}; }

    /// The files of its own engines.
    virtual std::vector<RenderedFile> files(const ServicePlan &plan,
                                            const RenderTarget &target) const = 0;
    /// Its own engines, started in this order after charon.
    virtual std::vector<EngineLaunch> launches(const std::string &runtimeFolder) const = 0;
    /// The programs it runs (beyond charon and swanctl).
    virtual std::vector<const char *> programs() const = 0;
    /// The ports its engines bind (beyond IKE's).
    virtual std::vector<ServicePort> ports() const = 0;
};

} // namespace vpn::vpnd
