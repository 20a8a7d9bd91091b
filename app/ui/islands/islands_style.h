#pragma once
// Sizes of the island editor, derived from the base style.

#include "app/ui/style/base_style.h"

namespace kiveta::style {

struct IslandEditorStyle
{
    int width;
    int padding;
    int spacing;       // between the title, the row and the buttons
    int emojiButton;   // the square's side
    int emojiRadius;
    int emojiTopMargin;
    int emojiPixelSize; // the chosen emoji's text
    int folderIcon;
    int rowGap;        // between the emoji button and the name field
    int fieldRadius;
    int titlePointSize;
};

struct IslandsStyle
{
    IslandEditorStyle editor;
};

constexpr IslandsStyle islandsStyle(const BaseStyle &base)
{
    IslandsStyle s{};
    s.editor = {.width = 360,
                .padding = base.spacing.page,
                .spacing = base.spacing.page - base.spacing.small,
                .emojiButton = 48,
                .emojiRadius = 10,
                .emojiTopMargin = 4,
                .emojiPixelSize = 24,
                .folderIcon = base.iconSize,
                .rowGap = base.spacing.regular,
                .fieldRadius = 10,
                .titlePointSize = base.text.heading};
    return s;
}

inline constexpr IslandsStyle kIslands = islandsStyle(kBase);

} // namespace kiveta::style
