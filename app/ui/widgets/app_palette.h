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
    QColor window;        // page background
    QColor surface;       // cards and fields
    QColor container;     // side rails and bars
    QColor primary;
    QColor onPrimary;
    QColor text;
    QColor secondaryText;
    QColor outline;
    QColor error;

    static AppPalette variant(ThemeFamily family, bool dark);
    QPalette toQPalette() const;
};

} // namespace kiveta
