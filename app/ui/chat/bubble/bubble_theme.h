#pragma once
// The colour roles and text roles of the message bubbles and their small views, filled from a
// theme variant; one colour per role throughout.

#include "app/ui/style/app_palette.h"

#include <QColor>
#include <QFont>

namespace kiveta {

struct ColourPair
{
    QColor fill{};
    QColor text{};
};

struct BubbleTheme
{
    bool dark = false;
    QColor window{};
    ColourPair accent{};      // own bubbles, the selected reaction chip, the topic chip
    ColourPair neutral{};     // other people's bubbles, reaction chips, the day chip
    ColourPair muted{};       // deleted and unreadable bubbles, empty tiles
    ColourPair error{};       // failed own messages
    ColourPair strongError{}; // the remove-unsent button
    ColourPair mention{};     // other people's bubbles that mention the user
    QColor accentColour{};    // the highlight of a row
    QColor surface{};         // the ring about the sender's avatar
    QColor mainText{};
    QColor secondaryText{};
    QColor link{};
    QColor readMark{};

    QFont text{};    // the message text
    QFont name{};    // sender names, bold
    QFont meta{};    // times, marks, chips' counts
    QFont chip{};    // day and topic chips
    QFont caption{}; // the reply quote's text
    QFont emoji{};   // a reaction's emoji

    // From the variant the widget palette was built from, over the widget's font family.
    static BubbleTheme from(const AppPalette &palette, const QFont &base);
};

QColor withOpacity(QColor colour, double opacity);

} // namespace kiveta
