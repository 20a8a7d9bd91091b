#pragma once
// The three colours the small views use besides the bubbles' roles: the outline, the shadow
// (opaque: each view gives it its own opacity) and white.

#include "app/ui/style/app_palette.h"

#include <QColor>

namespace kiveta {

struct ViewColours
{
    QColor outline{};
    QColor shadow{};
    QColor white{};

    static ViewColours of(const AppPalette &palette)
    {
        QColor shadow = palette.shadow;
        shadow.setAlphaF(1.0f);
        return {palette.outline, shadow, QColor(Qt::white)};
    }
};

} // namespace kiveta
