#pragma once
// Sizes of the home screen's pages, derived from the base style.

#include "app/ui/style/base_style.h"

namespace kiveta::style {

// The session page: a heading, what the session runs and its actions.
struct SessionPageStyle
{
    int margin;
    int spacing;
    int headingPointSize;
    int actionSpacing;
};

struct HomeStyle
{
    SessionPageStyle sessionPage;
};

constexpr HomeStyle homeStyle(const BaseStyle &base)
{
    HomeStyle s{};
    s.sessionPage = {.margin = base.spacing.page,
                     .spacing = base.spacing.regular,
                     .headingPointSize = base.text.heading,
                     .actionSpacing = base.spacing.regular};
    return s;
}

inline constexpr HomeStyle kHome = homeStyle(kBase);

} // namespace kiveta::style
