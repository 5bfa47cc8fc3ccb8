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

bool KYConfiguratorMain::setSharedSecret()
{
    // The secret travels on the tool's standard input: never in the script, never
    // on a command line that other users can read in the process list. Whatever it
    // holds, nothing of it is ever run.
    const std::string keychain = m_services.paths.map(kSystemKeychain);
    // On Linux the keychain's folder exists only once the suite made it. The tool
    // says nothing when it succeeds, and why on its output when it fails.
    const std::string command =
        "mkdir -p -m 0755 " +
        vpn::shellQuote(std::filesystem::path(keychain).parent_path().string()) + "; " +
        vpn::shellQuote(m_pathFileDravik) + " -passwordstdin 1 -path " + vpn::shellQuote(keychain) +
        " 2>&1; " + markerCommand();
    if (m_pathFileDravik.empty()) {
        m_privilegeProblem = "The keychain tool dravik is not installed beside Tarnwick.";
        return false;
    }
    const std::string script = writeScript(command);
    if (script.empty())
        return false;
    const auto output = runScriptAsSuperuser(script, sharedSecretValue(), true);
    if (!m_lastScriptRan)
        return false;
    if (output && !output->empty()) {
        std::string said = *output;
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
            said.pop_back();
        m_privilegeProblem =
            "The shared secret could not be stored in the keychain " + keychain + ": " + said;
        return false;
    }
    return true;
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
