// The configurator ID: the key of every client configuration file, kept between
// runs in the shared data folder, encrypted with the built-in key.
#include "ServerConfigurator.h"
#include "ServerFiles.h"

#include "AesCipher.h"
#include "AtomicFile.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "PasswordGenerator.h"

namespace tarnwick {

namespace {

constexpr const char *kIDFile = vpn::kIdFile;

} // namespace

void ServerConfigurator::genID(Sender)
{
    setStringValueID(PasswordGenerator().generate(controls.lengthID.intValue()));
    saveID();
    m_services.defaults->setString("lengthID", controls.lengthID.stringValue());
}

void ServerConfigurator::changeStringValueID(Sender)
{
    // The field also changes when the program sets it (reading or generating the
    // ID): an ID already stored is not written again.
    if (stringValueID() != m_storedID)
        saveID();
    m_services.defaults->setString("lengthID", controls.lengthID.stringValue());
}

void ServerConfigurator::saveID()
{
    const auto archive = vpn::KeyedArchiver::archivedDataWithRootObject(stringValueID());
    if (!archive)
        return;
    const auto cipher = vpn::AesCipher(*archive).AES256EncryptWithKey(idFileKey());
    if (!cipher)
        return;
    // The helper makes the shared folder if needed and writes the file root's and
    // the administrators' group's, by descriptor: no one in that folder can turn the
    // write, its owner or its mode onto another file.
    setPrivilegePurpose("store the configurator ID");
    if (!runPrivileged({"write-id"},
                       {{"id", std::string(reinterpret_cast<const char *>(cipher->data()),
                                           cipher->size())}})) {
        if (m_services.alerts)
            m_services.alerts->alertError("The configurator ID could not be stored.",
                                          m_privilegeProblem);
        return;
    }
    m_storedID = stringValueID();
}

void ServerConfigurator::readIDVpnFromFile()
{
    // An administrator outside the ID's group cannot read it here; reading the
    // server's files with rights brings it then.
    setIDFromFileBytes(vpn::readWholeFile(m_services.paths.map(kIDFile)));
}

void ServerConfigurator::setIDFromFileBytes(const std::string &bytes)
{
    std::string id;
    if (auto plain = vpn::AesCipher(bytes).AES256DecryptWithKey(idFileKey())) {
        if (auto root = vpn::KeyedUnarchiver::unarchiveObjectWithData(*plain)) {
            if (const std::string *text = root->asString())
                id = *text;
        }
    }
    m_storedID = id;
    setStringValueID(id);
}

void ServerConfigurator::changeShowID(Sender)
{
    auto &o = controls;
    if (!o.showID.isOn()) {
        o.stringTextID.setHidden(true);
        o.stringTextSecID.setHidden(false);
        m_services.defaults->setBool("showID", false);
    } else if (checkAuthorization()) {
        o.stringTextID.setHidden(false);
        o.stringTextSecID.setHidden(true);
        m_services.defaults->setBool("showID", true);
    } else {
        o.showID.setState(vpn::CheckBox::Off);
    }
}

void ServerConfigurator::copyID(Sender)
{
    if (!controls.showID.isOn() && !checkAuthorization())
        return;
    if (m_services.pasteboard)
        m_services.pasteboard->setString(stringValueID(), true);
}

} // namespace tarnwick
