#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace brisken {

/// Where a window of `size` goes so that it covers none of `beside` (another
/// window's frame) and stays wholly on `available` (the screen less its panels):
/// to the right of it, else to the left, below, above; when none fits, as far from
/// it as the screen allows, never off the screen.
QPoint placementBeside(const QRect &beside, const QSize &size, const QRect &available);

/// Moves `window` (not yet shown, or shown) beside `other` on other's screen.
void placeBeside(QWidget *window, const QWidget *other);

} // namespace brisken
