/*
 * Shows the emoji grid as a modal page and turns the way it closes into an answer. pickEmoji hands
 * a builder to presentModal and suspends; the builder fills the dialog with the cells and, when
 * there is a current emoji, the button that removes it. Each click closes the page through popWith
 * with a string, and the coroutine resumes with that string. The widgets only paint themselves and
 * emit clicks, so the meaning of a choice lies in the connections made by the builder.
 */
#include "app/ui/widgets/emoji_picker.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/emoji_text.h"
#include "app/ui/widgets/line_icon.h"
#include "app/ui/widgets/widgets_style.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets.emojiPicker;

// One emoji of the grid; the current one sits on a tinted square.
class EmojiCell : public QAbstractButton
{
public:
    // Whether the cell is the current one is fixed for its life; a pick closes the page, so the
    // mark never has to move.
    EmojiCell(const QString &emoji, bool current, QWidget *parent)
        : QAbstractButton(parent)
        , m_current(current)
    {
        setText(emoji);
        setAccessibleName(emoji);
        if (current)
            setAccessibleDescription(QStringLiteral("Выбран"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(st.cell, st.cell);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette colours = AppPalette::of(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Transparent stands for "no fill" and is tested by its alpha below. The current cell is
        // checked first, so pressing or hovering does not change its fill. lighter(60) darkens the
        // accent to about 60 per cent of its value for the dark theme, while 170 brightens it for
        // the light one.
        QColor back = Qt::transparent;
        if (m_current)
            back = colours.primary.lighter(colours.dark ? 60 : 170);
        else if (isDown())
            back = colours.container.darker(110);
        else if (underMouse() || hasFocus())
            back = colours.container;
        if (back.alpha()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(back);
            painter.drawRoundedRect(QRectF(rect()), st.cellRadius, st.cellRadius);
        }
        if (m_current || hasFocus()) {
            // Focus thickens the outline from 1.5 to 2, so it can be told apart on the current
            // cell, which has an outline anyway.
            painter.setPen(QPen(colours.primary, hasFocus() ? 2 : 1.5));
            painter.setBrush(Qt::NoBrush);
            // With a pen of 2 the inset of 1 puts the stroke exactly between the widget's edge and
            // 2 pixels inside it.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), st.cellRadius,
                                    st.cellRadius);
        }
        QFont font(kEmojiFontFamily);
        font.setPixelSize(st.pixelSize);
        painter.setFont(font);
        painter.setPen(colours.text);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_current;
};

// "Без смайлика" with its not-interested mark.
class NoEmojiButton : public QAbstractButton
{
public:
    explicit NoEmojiButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(kNoEmojiText);
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        // The weight is set on the widget's own font, so fontMetrics() in sizeHint measures the
        // same bold text that paintEvent draws.
        QFont label = font();
        label.setWeight(QFont::DemiBold);
        setFont(label);
    }

    QSize sizeHint() const override
    {
        // The cell radius serves as padding on both sides. With a radius of 10, a mark of 20, a
        // gap of 8 and a text of 100 the width is 148.
        return QSize(st.markSize + st.markGap + fontMetrics().horizontalAdvance(text()) +
                         2 * st.cellRadius,
                     st.cell);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette colours = AppPalette::of(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse() || hasFocus()) {
            painter.setPen(hasFocus() ? QPen(colours.primary, 2) : Qt::NoPen);
            painter.setBrush(colours.container);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), st.cellRadius,
                                    st.cellRadius);
        }
        // The left padding and the gap used here must match sizeHint. In its example the text
        // starts at 10 + 20 + 8 = 38 and ends at 138, leaving 10 on the right.
        const QRectF mark(st.cellRadius, (height() - st.markSize) / 2.0, st.markSize,
                          st.markSize);
        paintLineIcon(painter, LineIcon::notInterested, mark, colours.primary);
        painter.setPen(colours.primary);
        painter.setFont(font());
        painter.drawText(rect().adjusted(int(mark.right()) + st.markGap, 0, 0, 0),
                         Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

} // namespace

const QStringList &emojiChoices()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList choices = {
        QStringLiteral("🏝️"), QStringLiteral("🌴"), QStringLiteral("🌊"), QStringLiteral("⛰️"),
        QStringLiteral("🏠"), QStringLiteral("🏢"), QStringLiteral("🏫"), QStringLiteral("🏥"),
        QStringLiteral("👪"), QStringLiteral("❤️"), QStringLiteral("⭐"), QStringLiteral("🔥"),
        QStringLiteral("💼"), QStringLiteral("📚"), QStringLiteral("🎓"), QStringLiteral("💡"),
        QStringLiteral("🎮"), QStringLiteral("🎵"), QStringLiteral("🎨"), QStringLiteral("📷"),
        QStringLiteral("⚽"), QStringLiteral("🚴"), QStringLiteral("✈️"), QStringLiteral("🚗"),
        QStringLiteral("🍕"), QStringLiteral("☕"), QStringLiteral("🛒"), QStringLiteral("💰"),
        QStringLiteral("🐶"), QStringLiteral("🐱"), QStringLiteral("🌸"), QStringLiteral("🍀"),
        QStringLiteral("📌"), QStringLiteral("📝"), QStringLiteral("🔒"), QStringLiteral("🔔"),
        QStringLiteral("🎉"), QStringLiteral("🛠️"), QStringLiteral("🧭"), QStringLiteral("🌙"),
    };
    return choices;
}

// The outcomes are distinct: an emoji, an empty string for "no emoji", and nullopt when the page
// closed without a choice. A caller must not treat the last two alike, or closing the page would
// clear the emoji.
QCoro::Task<std::optional<QString>> pickEmoji(QWidget *context, std::optional<QString> current,
                                              QString pageName)
{
    // The captures are copies, so the builder does not depend on the coroutine's own variables
    // once it has been moved into presentModal.
    DialogBuilder builder = [current, pageName](QDialog &dialog) -> QWidget * {
        auto *content = new QWidget(&dialog);
        auto *column = new QVBoxLayout(content);
        column->setSpacing(st.spacing * 2);
        // Without a current emoji there is nothing to remove, so the button is left out.
        if (current) {
            auto *none = new NoEmojiButton(content);
            // The content is the receiver, so the connection ends when the content is destroyed.
            QObject::connect(none, &QAbstractButton::clicked, content,
                             [content] { popWith(content, QString()); });
            column->addWidget(none, 0, Qt::AlignLeft);
        }
        auto *grid = new QGridLayout;
        grid->setSpacing(st.spacing);
        const QStringList &choices = emojiChoices();
        for (qsizetype i = 0; i < choices.size(); ++i) {
            // The comparison is of whole strings: an emoji that is not in the list, or that
            // differs only by a variation selector, leaves every cell unmarked.
            auto *cell = new EmojiCell(choices[i], current == choices[i], content);
            const QString emoji = choices[i];
            QObject::connect(cell, &QAbstractButton::clicked, content,
                             [content, emoji] { popWith(content, emoji); });
            // Fills the grid row by row: with 8 columns, index 11 goes to row 1, column 3.
            grid->addWidget(cell, int(i / st.columns), int(i % st.columns));
        }
        column->addLayout(grid);
        dialog.setWindowTitle(QStringLiteral("Смайлик"));
        dialog.setAccessibleName(pageName);
        return content;
    };
    const std::optional<QVariant> answer = co_await presentModal(std::move(builder), context);
    // Both no answer and an answer that is not a string mean that nothing was picked. The empty
    // string passes this check and is returned as a choice.
    if (!answer || answer->typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer->toString();
}

} // namespace kiveta
