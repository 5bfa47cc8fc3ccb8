// The IPSec shared secret: stored in the keychain by the keychain tool and read
// back from it, both through the privileged helper.
#include "ServerConfigurator.h"

namespace tarnwick {

bool ServerConfigurator::setSharedSecret()
{
    // The secret travels on the helper's standard input, and from there on the
    // keychain tool's: never in a file, never on a command line that other users can
    // read in the process list. Whatever it holds, nothing of it is ever run.
    if (runPrivileged({"store-secret"}, {{"secret", sharedSecretValue()}}))
        return true;
    if (m_privilegeProblem.empty())
        m_privilegeProblem = "The shared secret could not be stored in the keychain.";
    return false;
}

std::string ServerConfigurator::getPasswordKeychain()
{
    // No item, or no rights: an empty secret, as the window then shows.
    vpn::HelperFields answer;
    if (!runPrivileged({"read-secret"}, {}, &answer))
        return {};
    const auto secret = answer.find("secret");
    return secret == answer.end() ? std::string() : secret->second;
}

} // namespace tarnwick
