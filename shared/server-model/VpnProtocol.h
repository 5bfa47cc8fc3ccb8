#pragma once

#include "PlistValue.h"

#include <string>
#include <string_view>
#include <vector>

namespace vpn {

struct ServiceSettings;
struct ServerSettings;

/// The first and last address a service gives its clients, as written.
struct AddressPool
{
    std::string first;
    std::string last;
    friend bool operator==(const AddressPool &, const AddressPool &) = default;
};

/// A port the router must forward to the server for a protocol.
struct ForwardedPort
{
    int number;
    const char *transport; ///< "UDP" or "TCP"
    friend bool operator==(const ForwardedPort &, const ForwardedPort &) = default;
};

/// Everything one VPN protocol means to the suite, in one place: its service entry
/// in the server's settings, its label, the ports it needs, the dictionary it is
/// written as and what is read back from it. The rest of the suite goes over the
/// table of protocols (VpnProtocols.h) and never names one.
class VpnProtocol
{
public:
    virtual ~VpnProtocol() = default;

    /// The service's key under "Servers" and in "ActiveServers".
    virtual std::string_view serviceKey() const = 0;
    /// Its short name: the interface's SubType, the window's and the log's word.
    virtual std::string_view label() const = 0;
    /// What the router must forward to the server for it.
    virtual std::vector<ForwardedPort> forwardedPorts() const = 0;
    /// Its word in commands and their JSON ("l2tp": --l2tp, --l2tp-range).
    virtual std::string_view commandWord() const = 0;
    /// Its name for people, as the window's group titles it.
    virtual std::string_view title() const = 0;
    /// Its clients prove the server with the shared secret of the keychain, so it
    /// cannot run without one.
    virtual bool usesSharedSecret() const { return false; }
    /// What the administrator should know while it is on ("" for nothing).
    virtual std::string_view caution() const { return {}; }
    /// One-step set-up turns it on (the others off).
    virtual bool onAfterAutoconfiguration() const { return false; }
    /// The pool one-step set-up gives it for `clients` clients, when it is not the
    /// free addresses of the server's own network that `lanPool` holds (services
    /// whose clients' traffic is translated need a network of their own).
    virtual AddressPool autoconfigurationPool(const AddressPool &lanPool, int clients) const
    {
        (void)clients;
        return lanPool;
    }
    /// It encrypts with MPPE, whose key size the settings choose.
    virtual bool usesMppe() const { return false; }
    /// The server proves itself to its clients with the certificate of the server
    /// name, which the suite makes.
    virtual bool usesServerCertificate() const { return false; }
    /// Its dictionary is in every settings file, on or off. The suite's own services
    /// are written only once they are used, so the files of servers that never use
    /// them stay as older readers know them.
    virtual bool alwaysWritten() const { return true; }
    /// The server proves itself under the server name clients dial, so it cannot
    /// run without one.
    virtual bool needsServerName() const { return false; }

    /// The service's dictionary in the remote-access settings.
    virtual PlistValue serviceDictionary(const ServiceSettings &service,
                                         const ServerSettings &server) const = 0;
    /// Reads the protocol's own options (beyond the pool and DNS) from its dictionary.
    virtual void readOptions(const PlistValue &entry, ServiceSettings &service) const;
};

} // namespace vpn
