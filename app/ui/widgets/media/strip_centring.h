#pragma once
// Where a horizontal strip of equal items scrolls to so that its current item sits in the
// middle of the viewport, within the strip's scroll range.

namespace kiveta {

struct StripGeometry
{
    int leadingInset = 0; // before the first item
    int step = 0;         // from one item's left edge to the next one's
    int itemWidth = 0;
};

int centredStripOffset(const StripGeometry &strip, int current, int viewportWidth, int maxOffset);

} // namespace kiveta
