/*
 * Puts the centre of the current item at the centre of the viewport, as far as the scroll range
 * allows.
 */
#include "app/ui/widgets/media/strip_centring.h"

#include <algorithm>

namespace kiveta {

int centredStripOffset(const StripGeometry &strip, int current, int viewportWidth, int maxOffset)
{
    const int centre = strip.leadingInset + current * strip.step + strip.itemWidth / 2;
    // A negative maxOffset counts as 0, because std::clamp needs a lower bound no greater than the
    // upper.
    return std::clamp(centre - viewportWidth / 2, 0, std::max(0, maxOffset));
}

} // namespace kiveta
