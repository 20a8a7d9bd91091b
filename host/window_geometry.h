#pragma once
// Where the main window first opens and how small it may become, in logical pixels of the screen
// it opens on.

#include <QRect>
#include <QSize>

namespace kiveta::host {

// The size the window would like on a screen with room to spare.
inline constexpr QSize kPreferredWindowSize{1280, 720};
// Share of the available area the first size may take in each direction, so that the window opens
// as a window with the desktop around it rather than covering it.
inline constexpr double kFirstSizeShare = 0.9;

// A minimum size never larger than the available area: a window held above the screen's size
// would be cut off at its edges.
QSize fittedMinimumSize(QSize minimum, const QRect &available);

// The first geometry: the preferred size, at most the given share of the available area, never
// below the fitted minimum, centred on the available area.
QRect initialWindowGeometry(const QRect &available, QSize minimum);

} // namespace kiveta::host
