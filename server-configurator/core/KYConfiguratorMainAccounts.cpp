// The account list: adding, removing and creating accounts in batches.
#include "KYConfiguratorMain.h"

#include "KYSysInfo.h"

namespace tarnwick {

void KYConfiguratorMain::addUsers(Sender)
{
    // The password length is saved to the defaults before the row is added, and the row count is
    // taken before the controller changes it.
    m_services.defaults->setString("lengthPassword", outlets.lengthPassword.stringValue());
    countUsersNum = static_cast<int>(outlets.usersTableController.count());
    outlets.usersTableController.add();
}

void KYConfiguratorMain::removeUsers(Sender)
{
    countUsersNum = static_cast<int>(outlets.usersTableController.count());
    outlets.usersTableController.remove();
}

void KYConfiguratorMain::createUsersCount(Sender)
{
    createUsersCountProc(outlets.countUsersCreate.intValue());
}

// New rows are numbered from the rows already in the table: with 3 rows and count 2 they are User4
// and User5. Each row gets a generated password of the length field's value. A count of 0 or less
// adds nothing.
void KYConfiguratorMain::createUsersCountProc(int count)
{
    int k = static_cast<int>(outlets.usersTableController.count());
    for (int i = 0; i < count; ++i) {
        auto record = outlets.usersTableController.newObject();
        record->setUser("User" + std::to_string(k + 1));
        record->setPassword(KYSysInfo().genPassword(outlets.lengthPassword.intValue()));
        outlets.usersTableController.addObject(record);
        ++k;
    }
}

void KYConfiguratorMain::changeCreateUsersCount(Sender)
{
    m_services.defaults->setString("countUsersCreate", outlets.countUsersCreate.stringValue());
}

void KYConfiguratorMain::deleteAllUsers(Sender)
{
    // The list is cleared only when checkAuthorization manages to run a privileged echo.
    if (checkAuthorization())
        outlets.usersTableController.removeAll();
}

} // namespace tarnwick
