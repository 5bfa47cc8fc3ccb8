#pragma once

#include "StatusItem.h"

#include <QSystemTrayIcon>

namespace vpn {

/// Shows a status item in the desktop's tray. A tray icon has no text of its own,
/// so the item's title is drawn into the icon in the title's colour and also set
/// as the tooltip. The icon appears once the item exists.
class StatusTrayIcon : public QSystemTrayIcon
{
    Q_OBJECT
public:
    StatusTrayIcon(StatusItem &item, QObject *parent = nullptr);
    ~StatusTrayIcon() override;

    /// The picture drawn for a title in a colour (exposed for tests and screenshots).
    /// With a picture file, the picture is drawn and a title that is not blank is
    /// set on it as a badge in the title's colour.
    static QIcon iconFor(const QString &title, const QString &color, const QString &imagePath = {});

private:
    void update();

    StatusItem &m_item;
    int m_token = 0;
};

} // namespace vpn
