/*
 * Registers the desktop file name with Qt, then sets the window icon: the theme's icon of that
 * name, or else whichever bundled PNG sizes exist in the resources.
 */
#include "DesktopIdentity.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QString>

namespace vpn {

void setDesktopIdentity(const char *desktopId)
{
    const QString id = QString::fromLatin1(desktopId);
    QGuiApplication::setDesktopFileName(id);
    QIcon builtIn;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(":/icons/%1x%1/apps/%2.png").arg(size).arg(id);
        if (QFile::exists(file))
            builtIn.addFile(file, QSize(size, size));
    }
    QApplication::setWindowIcon(QIcon::fromTheme(id, builtIn));
}

} // namespace vpn
