/*
 * Colours a flat button's label from the current palette, again whenever the palette or the
 * warning flag changes.
 */
#include "app/ui/widgets/text_button.h"

#include "app/ui/style/app_palette.h"

#include <QEvent>

namespace kiveta {

TextButton::TextButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    QFont label = font();
    label.setWeight(QFont::DemiBold);
    setFont(label);
    applyColours();
}

void TextButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void TextButton::setWarning(bool warning)
{
    m_warning = warning;
    applyColours();
}

void TextButton::applyColours()
{
    const AppPalette colours = AppPalette::of(palette());
    const QColor label = m_warning ? colours.error : colours.primary;
    // setPalette() sends a PaletteChange that leads back here through changeEvent(); the second
    // pass finds the colour already set and stops.
    if (palette().color(QPalette::Active, QPalette::ButtonText) == label)
        return;
    QPalette own = palette();
    // The Disabled group is left as it was, so a disabled button keeps its own label colour.
    own.setColor(QPalette::Active, QPalette::ButtonText, label);
    own.setColor(QPalette::Inactive, QPalette::ButtonText, label);
    setPalette(own);
}

} // namespace kiveta
