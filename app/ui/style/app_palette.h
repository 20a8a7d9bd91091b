#pragma once
// The four theme variants: named colours the screens paint with, and the Qt palette built from
// them for the standard widgets.

#include "app/core/app_enums.h"

#include <QColor>
#include <QPalette>

namespace kiveta {

struct AppPalette
{
    bool dark = false;
    QColor window;    // page background
    QColor surface;   // cards and fields
    QColor container; // side rails and bars
    QColor primary;
    QColor onPrimary;
    QColor text;
    QColor secondaryText;
    QColor outline;
    QColor error;
    QColor errorContainer; // the error box behind a failure text
    QColor onErrorContainer;
    QColor raised;         // around the desktop page card, notices and bubbles
    QColor inverseSurface; // snack bars
    QColor onInverseSurface;
    QColor shadow;
    QColor barrier; // behind modal dialogs

    static AppPalette variant(ThemeFamily family, bool dark);
    // The variant a widget palette was built from (the root applies one to the whole window);
    // a palette of another origin gets the default variant of its brightness.
    static AppPalette of(const QPalette &palette);
    QPalette toQPalette() const;
};

} // namespace kiveta
