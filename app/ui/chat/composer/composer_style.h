#pragma once
// Sizes of the composer's text field, in logical pixels.

#include "app/ui/style/base_style.h"

namespace kiveta::style {

struct ComposerFieldStyle
{
    int radius;
    int paddingX;
    int paddingY;
    int minLines;
    int maxLines; // the field grows with its text up to this, then scrolls
    double quoteOpacity;
    int spoilerTint; // alpha of the text colour behind a spoiler
};

constexpr ComposerFieldStyle composerFieldStyle(const BaseStyle &)
{
    return {.radius = 4,
            .paddingX = 12,
            .paddingY = 8,
            .minLines = 1,
            .maxLines = 6,
            .quoteOpacity = 0.75,
            .spoilerTint = 40};
}

inline constexpr ComposerFieldStyle kComposerField = composerFieldStyle(kBase);

} // namespace kiveta::style
