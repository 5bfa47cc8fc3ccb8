// Draws the status item's pictures at build time: off, on, and four frames of the
// active picture. A server rack in grey (off), blue (on) or green (active), with a
// signal arc that sweeps round once over the four frames.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>

namespace {

// Width and height, in pixels, of every picture drawn.
constexpr int kSize = 64;

void drawRack(QPainter &painter, const QColor &body, const QColor &light)
{
    // The outline is the body's own colour made darker (factor 150), 2 pixels wide.
    painter.setPen(QPen(body.darker(150), 2));
    painter.setBrush(body);
    // The rack body spans x 10 to 44 and y 8 to 56, with corners of radius 5.
    painter.drawRoundedRect(QRectF(10, 8, 34, 48), 5, 5);
    // Three drive bays with their lamps.
    for (int bay = 0; bay < 3; ++bay) {
        // Bays start at y 13, 27 and 41. Each is 9 high, so the last ends at 50, inside the body's
        // bottom at 56.
        const double top = 13 + bay * 14;
        painter.setPen(Qt::NoPen);
        painter.setBrush(body.lighter(140));
        painter.drawRoundedRect(QRectF(14, top, 26, 9), 2, 2);
        painter.setBrush(light);
        // The lamp sits at x 35, halfway down its bay.
        painter.drawEllipse(QPointF(35, top + 4.5), 2.5, 2.5);
    }
}

void drawSignal(QPainter &painter, const QColor &colour, int frame)
{
    // Two arcs beside the rack; the lit part moves with the frame.
    const QRectF inner(38, 18, 18, 18);
    const QRectF outer(34, 12, 28, 30);
    for (int arc = 0; arc < 2; ++arc) {
        QColor c = colour;
        // Even frames light the inner arc and odd frames the outer one; frame 4 lights both.
        const bool lit = (frame % 2 == 0) == (arc == 0) || frame == 4;
        c.setAlpha(lit ? 255 : 90);
        painter.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Qt measures angles in sixteenths of a degree. Each 100-degree arc starts at -50 degrees
        // and moves 8 degrees per frame, so frame 1 starts at -42 and frame 4 at -18.
        painter.drawArc(arc == 0 ? inner : outer, -50 * 16 + frame * 8 * 16, 100 * 16);
    }
}

bool save(const QImage &image, const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QImage blank()
{
    // Filled with transparency, since a new QImage's pixels are not set.
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brisken-artwork FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // mkpath also makes any missing parent folders. A failure there shows up in the saves that
    // follow.
    QDir().mkpath(folder);
    bool ok = true;

    QImage off = blank();
    {
        QPainter painter(&off);
        painter.setRenderHint(QPainter::Antialiasing);
        drawRack(painter, QColor(128, 128, 128), QColor(70, 70, 70));
        painter.setPen(QPen(QColor(190, 30, 30), 5, Qt::SolidLine, Qt::RoundCap));
        // A red stroke from the lower left to the upper right crosses out the grey rack.
        painter.drawLine(QPointF(8, 56), QPointF(56, 8));
    }
    // save is called before && ok, so every picture is still written after an earlier one failed.
    ok = save(off, folder, QStringLiteral("VPNServerOff.png")) && ok;

    QImage on = blank();
    {
        QPainter painter(&on);
        painter.setRenderHint(QPainter::Antialiasing);
        drawRack(painter, QColor(40, 90, 170), QColor(120, 220, 255));
    }
    ok = save(on, folder, QStringLiteral("VPNServerOn.png")) && ok;

    for (int frame = 1; frame <= 4; ++frame) {
        QImage active = blank();
        QPainter painter(&active);
        painter.setRenderHint(QPainter::Antialiasing);
        // The lamps alternate between a light green on odd frames and a darker green on even
        // frames.
        drawRack(painter, QColor(15, 131, 39),
                 frame % 2 ? QColor(180, 255, 120) : QColor(90, 200, 60));
        drawSignal(painter, QColor(15, 131, 39), frame);
        // The painter is ended before the save, so the image holds every stroke when it is
        // written.
        painter.end();
        ok = save(active, folder, QStringLiteral("VPNServerActive%1.png").arg(frame)) && ok;
    }
    return ok ? 0 : 1;
}
