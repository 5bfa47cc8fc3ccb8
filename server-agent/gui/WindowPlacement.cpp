#include "WindowPlacement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace brisken {

namespace {

constexpr int kGap = 12;

QPoint keptOn(QPoint at, const QSize &size, const QRect &available)
{
    // A window larger than the screen keeps its top left corner (and title) on it.
    at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - size.width())));
    at.setY(std::max(available.top(), std::min(at.y(), available.bottom() + 1 - size.height())));
    return at;
}

} // namespace

QPoint placementBeside(const QRect &beside, const QSize &size, const QRect &available)
{
    const QPoint candidates[] = {
        {beside.right() + 1 + kGap, beside.top()},
        {beside.left() - kGap - size.width(), beside.top()},
        {beside.left(), beside.bottom() + 1 + kGap},
        {beside.left(), beside.top() - kGap - size.height()},
    };
    for (const QPoint &candidate : candidates) {
        const QRect rect(keptOn(candidate, size, available), size);
        if (available.contains(rect) && !rect.intersects(beside))
            return rect.topLeft();
    }
    // Nothing fits: the corner of the screen farthest from the other window.
    const QPoint centre = beside.center();
    const QPoint farthest(
        centre.x() < available.center().x() ? available.right() : available.left(),
        centre.y() < available.center().y() ? available.bottom() : available.top());
    return keptOn(farthest, size, available);
}

void placeBeside(QWidget *window, const QWidget *other)
{
    const QScreen *screen = other->screen();
    if (!screen)
        return;
    window->adjustSize();
    // The frame (title bar and border) counts, as the window manager draws it.
    const QSize frame = window->frameGeometry().size().expandedTo(window->size());
    const QPoint at = placementBeside(other->frameGeometry(), frame, screen->availableGeometry());
    window->move(at);
}

} // namespace brisken
