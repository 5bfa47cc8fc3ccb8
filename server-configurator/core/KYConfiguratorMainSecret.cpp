// The IPSec shared secret: stored in the keychain by the keychain tool and read
// back through the keychain reader, both run as the superuser.
#include "KYConfiguratorMain.h"

#include "SecurityOutput.h"
#include "ShellQuote.h"

#include <filesystem>

namespace tarnwick {

namespace {

constexpr const char *kSystemKeychain = "/Library/Keychains/System.keychain";

} // namespace

void KYConfiguratorMain::setSharedSecret()
{
    // The secret travels on the tool's standard input: never in the script, never
    // on a command line that other users can read in the process list. Whatever it
    // holds, nothing of it is ever run.
    const std::string keychain = m_services.paths.map(kSystemKeychain);
    // On Linux the keychain's folder exists only once the suite made it.
    const std::string command =
        "mkdir -p " + vpn::shellQuote(std::filesystem::path(keychain).parent_path().string()) +
        "; " + vpn::shellQuote(m_pathFileDravik) + " -passwordstdin 1 -path " +
        vpn::shellQuote(keychain) + " ; " + markerCommand();
    const std::string script = writeScript(command);
    if (script.empty())
        return;
    runShFileAdmin(script, sharedSecretValue());
}

std::string KYConfiguratorMain::getPasswordKeychain()
{
    const std::string command =
        vpn::shellQuote(m_pathFileSecurity) +
        " 2>&1 >/dev/null find-generic-password -ga com.apple.ppp.l2tp -s com.apple.net.racoon " +
        vpn::shellQuote(m_services.paths.map(kSystemKeychain)) + "; " + markerCommand();
    const std::string script = writeScript(command);
    if (script.empty())
        return {};

    const auto output = runScriptAsSuperuser(script, {}, true);
    return output ? vpn::secretFromSecurityOutput(*output) : std::string();
}

} // namespace tarnwick
