/*
 * Computes window sizes by pure arithmetic on the rectangle passed in; the first geometry takes
 * its floor from the fitted minimum.
 */
#include "host/window_geometry.h"

#include <cmath>

namespace kiveta::host {

QSize fittedMinimumSize(QSize minimum, const QRect &available)
{
    return minimum.boundedTo(available.size());
}

QRect initialWindowGeometry(const QRect &available, QSize minimum)
{
    const QSize share(static_cast<int>(std::floor(available.width() * kFirstSizeShare)),
                      static_cast<int>(std::floor(available.height() * kFirstSizeShare)));
    // The minimum comes last so it beats the share: of 480 available, 432 is raised to 480.
    const QSize size =
        kPreferredWindowSize.boundedTo(share).expandedTo(fittedMinimumSize(minimum, available));
    return QRect(available.x() + (available.width() - size.width()) / 2,
                 available.y() + (available.height() - size.height()) / 2, size.width(),
                 size.height());
}

} // namespace kiveta::host
