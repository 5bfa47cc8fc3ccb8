/*
 * Draws a tray icon from a StatusItem and keeps it current. The constructor registers update as a
 * listener and runs it once. update rebuilds the icon and tool tip from the item's title, colour,
 * image and tool-tip text. iconFor paints either the item's picture with the title badged on it,
 * or a plain rounded face carrying the title. The destructor removes the listener, so the item
 * must outlive the icon.
 */
#include "StatusTrayIcon.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace vpn {

StatusTrayIcon::StatusTrayIcon(StatusItem &item, QObject *parent)
    : QSystemTrayIcon(parent), m_item(item)
{
    m_token = m_item.addListener([this] { update(); });
    update();
}

StatusTrayIcon::~StatusTrayIcon()
{
    m_item.removeListener(m_token);
}

namespace {

QIcon pictureWithBadge(const QPixmap &picture, const QString &title, const QString &color)
{
    // Scaled to fit inside 64 by 64 while keeping the aspect ratio.
    QPixmap pixmap = picture.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString badge = title.trimmed();
    if (!badge.isEmpty()) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = painter.font();
        font.setBold(true);
        // Longer badges get smaller text: "12" is drawn at 26 pixels, "123" at 18.
        font.setPixelSize(badge.size() > 2 ? 18 : 26);
        painter.setFont(font);
        // The badge sits in the lower right of the 64 by 64 face, 40 wide and 34 tall, on nearly
        // opaque white so it reads over any picture.
        const QRect box(24, 30, 40, 34);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 230));
        painter.drawRoundedRect(box, 8, 8);
        painter.setPen(color.isEmpty() ? QColor(Qt::black) : QColor(color));
        painter.drawText(box, Qt::AlignCenter, badge);
    }
    return QIcon(pixmap);
}

} // namespace

QIcon StatusTrayIcon::iconFor(const QString &title, const QString &color, const QString &imagePath)
{
    if (!imagePath.isEmpty()) {
        const QPixmap picture(imagePath);
        // A picture that cannot be loaded leaves the title alone on the plain face.
        if (!picture.isNull())
            return pictureWithBadge(picture, title, color);
    }
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(240, 240, 240));
    painter.drawRoundedRect(pixmap.rect().adjusted(1, 1, -1, -1), 10, 10);
    painter.setPen(color.isEmpty() ? QColor(Qt::black) : QColor(color));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(20);
    painter.setFont(font);
    // "VPN ON" is drawn on two lines so it stays readable at tray size.
    QString text = title.isEmpty() ? QStringLiteral("VPN") : title;
    // Each space becomes a line break, so a three-word title takes three lines; an empty title
    // draws "VPN".
    text.replace(QLatin1Char(' '), QLatin1Char('\n'));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

void StatusTrayIcon::update()
{
    const QString title = QString::fromStdString(m_item.title());
    setIcon(iconFor(title, QString::fromStdString(m_item.titleColor()),
                    QString::fromStdString(m_item.imageName())));
    const QString words = QString::fromStdString(m_item.toolTip());
    // The tool tip is the item's own text, else the title, else the application name when the
    // title is blank.
    setToolTip(!words.isEmpty()            ? words
               : title.trimmed().isEmpty() ? QCoreApplication::applicationName()
                                           : title);
    // update only ever shows the icon, once the item exists; it never hides it.
    if (m_item.exists() && !isVisible())
        show();
}

} // namespace vpn
