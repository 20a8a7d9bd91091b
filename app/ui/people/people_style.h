#pragma once
// Sizes of the find-a-person screen, derived from the base style.

#include "app/ui/style/base_style.h"

namespace kiveta::style {

struct FindPersonStyle
{
    int barHeight;
    int barPadding;   // beside the back button
    int barGap;       // between the back button and the title
    int iconSize;     // the back arrow
    int titlePointSize;
    int columnWidth;  // the column at its widest
    int margin;       // around the column
    int spacing;      // between the field, the button and the result
    int resultGap;    // above the result
};

struct PeopleStyle
{
    FindPersonStyle findPerson;
};

constexpr PeopleStyle peopleStyle(const BaseStyle &base)
{
    PeopleStyle s{};
    s.findPerson = {.barHeight = 56,
                    .barPadding = 2 * base.spacing.small,
                    .barGap = base.spacing.small,
                    .iconSize = base.iconSize,
                    .titlePointSize = base.text.heading - 4,
                    .columnWidth = 560,
                    .margin = base.spacing.page,
                    .spacing = base.spacing.regular,
                    .resultGap = base.spacing.regular};
    return s;
}

inline constexpr PeopleStyle kPeople = peopleStyle(kBase);

} // namespace kiveta::style
