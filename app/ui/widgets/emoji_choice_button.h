#pragma once
// The square button of the name editors that shows the chosen emoji, or a glyph while none is
// chosen, and opens the emoji choice when pressed. Screen readers hear "Смайлик" and, as its
// description, the emoji or "Не выбран".

#include "app/ui/widgets/menu_row.h"

#include <QAbstractButton>

#include <optional>

namespace kiveta {

struct EmojiChoiceLook
{
    int side = 0;
    int radius = 0;
    int emojiPixels = 0;
    int focusWidth = 0;
    int iconSize = 0;
    // The fill: the accent at these per cents over the surface, or else the container colour.
    bool accentTint = false;
    int tint = 0;
    int hoverTint = 0;
    int pressedTint = 0;
    // Drawn while no emoji is chosen, in the accent or the secondary text colour.
    IconPainter placeholder{};
    bool accentPlaceholder = false;
};

class EmojiChoiceButton : public QAbstractButton
{
    Q_OBJECT
public:
    EmojiChoiceButton(EmojiChoiceLook look, QWidget *parent = nullptr);

    void setEmoji(const std::optional<QString> &emoji);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    EmojiChoiceLook m_look;
};

} // namespace kiveta
