// The VPN connection document handed to the desktop's network settings, and the
// copy actions that carry the password and the shared secret over by hand.
#include "ClientConfigurator.h"

#include "PropertyList.h"

namespace pellory {

using vpn::PlistValue;

// Builds the property-list dictionary that is handed to the desktop's network settings. For
// example, with L2TP on the result is {"L2TP": [{"PPP": {AuthName, CommRemoteAddress,
// UserDefinedName, TokenCard: 0}}]}, and with neither box on the root comes back empty. Only the
// name, the address and the fixed display name go in; the password and the shared secret stay out.
PlistValue ClientConfigurator::connectionDocument() const
{
    const auto &o = controls;
    PlistValue::Dictionary ppp{
        {"AuthName", o.userName.stringValue()},
        {"CommRemoteAddress", o.ipAddressServer.stringValue()},
        {"UserDefinedName", "VpnAutoConfig"},
    };
    PlistValue::Dictionary root;
    // One document describes one service: a server offering both is set up as L2TP.
    if (o.Enable_L2TP.isOn()) {
        // Added before ppp is copied into root, and only on the L2TP branch, so the PPTP
        // dictionary never carries TokenCard.
        ppp.emplace("TokenCard", 0);
        root.emplace("L2TP", PlistValue::Array{PlistValue::Dictionary{{"PPP", ppp}}});
    } else if (o.Enable_PPTP.isOn()) {
        root.emplace("PPTP", PlistValue::Array{PlistValue::Dictionary{{"PPP", ppp}}});
    }
    return root;
}

bool ClientConfigurator::writeConnectionDocument(const std::string &path) const
{
    // An empty path fails before the document is built; otherwise the result is whatever writeFile
    // reports for the XML form.
    return !path.empty() &&
           vpn::PropertyList::writeFile(path, connectionDocument(), vpn::PropertyList::Format::Xml);
}

bool ClientConfigurator::selectAccount(const std::string &user)
{
    auto &table = controls.usersTableController;
    const auto &records = table.arrangedObjects();
    // The first row whose user matches is selected, so a later duplicate is never reached; the
    // result is the table's own answer, or false when no row matches.
    for (size_t row = 0; row < records.size(); ++row) {
        if (records[row]->user() == user)
            return table.setSelectionIndex(static_cast<int>(row));
    }
    return false;
}

void ClientConfigurator::createVPN(Sender)
{
    // An empty user name returns without any alert. It is checked before the address, so with both
    // fields empty nothing is shown.
    if (controls.userName.stringValue().empty())
        return;
    if (controls.ipAddressServer.stringValue().empty()) {
        alertError("The VPN connection was not created.", kTypeServerAddress);
        return;
    }
    const std::string path = currentPathFileAppSupportDirectory(kDocumentName);
    // An empty support-folder path also lands here, because writeConnectionDocument refuses it.
    if (!writeConnectionDocument(path)) {
        alertError("The VPN connection document could not be written.", path);
        return;
    }
    // A missing workspace service is reported the same way as an opener that refuses; the written
    // document stays at path in both cases.
    if (!m_services.workspace || !m_services.workspace->openFile(path)) {
        alertError("The VPN connection document could not be opened.",
                   "No application opened " + path +
                       ". Open it with the network settings, or set up the connection by hand.");
        return;
    }
    alertSuccess(kDocumentOpened, std::string(kDocumentCarries) + "\n" + path);
}

void ClientConfigurator::copyIpAddressServer(Sender)
{
    copyStringToPboard(controls.ipAddressServer.stringValue());
}

void ClientConfigurator::copyUserName(Sender)
{
    copyStringToPboard(controls.userName.stringValue());
}

void ClientConfigurator::copyUserPassword(Sender)
{
    // The extra true argument is passed for the password and the shared secret only, not for the
    // address, the name, the DNS server or the domain.
    copyStringToPboard(controls.userPassword.stringValue(), true);
}

void ClientConfigurator::copySharedSecret(Sender)
{
    copyStringToPboard(sharedSecretValue(), true);
}

void ClientConfigurator::copyDns(Sender)
{
    // With no record selected there is no single value: nothing is copied.
    if (const auto record = controls.dnsServersTableController.selectedObject())
        copyStringToPboard(record->dnsServer());
}

void ClientConfigurator::copyDomain(Sender)
{
    if (const auto record = controls.domainsTableController.selectedObject())
        copyStringToPboard(record->domain());
}

} // namespace pellory
