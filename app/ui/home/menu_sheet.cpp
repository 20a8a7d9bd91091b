/*
 * Builds a modal menu from a model and turns the activated row into an index. showMenuSheet gives
 * presentModal a builder that creates the MenuSheet inside the dialog, then suspends; activating a
 * row calls popWith with its index, which comes back as the answer. The rows are kept in the order
 * of the model's entries, so one index serves both lists. Initial focus and the arrow keys walk
 * the rows and pass over disabled ones.
 */
#include "app/ui/home/menu_sheet.h"

#include "app/ui/home/home_style.h"
#include "app/ui/home/menu_icons.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/app_dialog.h"
#include "app/ui/widgets/avatar/avatar_look.h"
#include "app/ui/widgets/emoji_text.h"
#include "app/ui/widgets/menu_row.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kHome.menuSheet;

// The header: the chat's avatar or the island's glyph beside the bold title and its second line.
class MenuSheetHeader : public QWidget
{
public:
    MenuSheetHeader(MenuHeader header, QImage photo, QWidget *parent)
        : QWidget(parent)
        , m_header(std::move(header))
        , m_photo(std::move(photo))
    {
        setAccessibleName(m_header.title);
        setAccessibleDescription(m_header.subtitle);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // The taller of the avatar and two text lines decides: 36 pixels of text leave the
        // 40-pixel avatar in charge, while 48 pixels, with a larger font, make the header grow.
        const int text = 2 * fontMetrics().lineSpacing();
        return QSize(st.width, std::max(st.avatarSize, text) + 2 * st.headerPaddingY);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette colours = AppPalette::of(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool chat = m_header.kind == MenuHeader::Kind::chat;
        const int size = chat ? st.avatarSize : st.islandGlyphSize;
        // Centred vertically by its own size: in a 64-pixel header a 40-pixel avatar starts at y
        // 12 and a 22-pixel glyph at y 21.
        const QRectF box(st.headerPaddingX, (height() - size) / 2.0, size, size);
        if (!chat) {
            paintMenuIcon(painter, LineIcon::umbrella, box, colours.secondaryText, m_header.emoji);
        } else if (m_header.emoji) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colours.container);
            painter.drawEllipse(box);
            QFont font = painter.font();
            font.setFamilies({kEmojiFontFamily});
            font.setPixelSize(size / 2);
            painter.setFont(font);
            painter.setPen(colours.text);
            painter.drawText(box, Qt::AlignCenter, *m_header.emoji);
        } else {
            paintAvatar(painter, box, m_header.seed, m_header.title, m_photo, st.letterFactor);
        }
        const int left = int(box.right()) + st.headerGap;
        // With the avatar the texts start at 16 + 40 + 12 = 68, which leaves 340 - 68 - 16 = 256
        // pixels at the minimum sheet width. The floor of 1 keeps the width positive in a very
        // narrow widget.
        const int textWidth = std::max(1, width() - left - st.headerPaddingX);
        const int line = fontMetrics().lineSpacing();
        const int top = (height() - 2 * line) / 2;
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        painter.setFont(bold);
        painter.setPen(colours.text);
        // Elided with the bold font's own metrics; measured with the regular font, a wider bold
        // title could be cut off without an ellipsis.
        painter.drawText(QRect(left, top, textWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(bold).elidedText(m_header.title, Qt::ElideRight, textWidth));
        painter.setFont(font());
        painter.setPen(colours.secondaryText);
        painter.drawText(QRect(left, top + line, textWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(m_header.subtitle, Qt::ElideRight, textWidth));
    }

private:
    MenuHeader m_header;
    QImage m_photo;
};

class MenuDivider : public QWidget
{
public:
    explicit MenuDivider(QWidget *parent)
        : QWidget(parent)
    {
        // One pixel of line between two margins of 6 makes 13 pixels, with the line painted at y
        // 6.
        setFixedHeight(st.divider + 2 * st.dividerMarginY);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(0, st.dividerMarginY, width(), st.divider),
                                AppPalette::of(palette()).outline);
    }
};

} // namespace

MenuSheet::MenuSheet(MenuSheetModel model, QImage headerPhoto, QWidget *parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_model.header) {
        column->addWidget(new MenuSheetHeader(*m_model.header, std::move(headerPhoto), this));
        column->addWidget(new MenuDivider(this));
        setAccessibleName(m_model.header->title);
    }
    // Read once while the rows are built, unlike the header's and dividers' colours, which are
    // looked up at each paint.
    const QColor warning = AppPalette::of(palette()).error;
    for (int i = 0; i < m_model.entries.size(); ++i) {
        const MenuEntry &entry = m_model.entries[i];
        if (entry.dividerBefore)
            column->addWidget(new MenuDivider(this));
        auto *row = new MenuRow(menuIconPainter(entry.icon, entry.emoji), entry.label,
                                std::nullopt, this);
        row->setSubtitle(entry.subtitle);
        row->setChecked(entry.checked);
        row->setEnabled(entry.enabled);
        if (entry.warning)
            row->setLabelColour(warning);
        // The index is captured by value because the loop variable is gone when the signal
        // arrives. The enabled state is checked at that moment, so a disabled row cannot close the
        // sheet.
        connect(row, &MenuRow::activated, this, [this, i] {
            if (m_rows[i]->isEnabled())
                popWith(this, i);
        });
        column->addWidget(row);
        m_rows << row;
    }
    setMinimumWidth(st.width);
}

void MenuSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus already inside the sheet is kept; otherwise the first enabled row takes it, and with
    // none enabled it stays where it was.
    if (focusWidget() && isAncestorOf(focusWidget()))
        return;
    for (MenuRow *row : m_rows) {
        if (row->isEnabled()) {
            row->setFocus(Qt::PopupFocusReason);
            return;
        }
    }
}

void MenuSheet::moveFocus(int step)
{
    const auto current = std::find(m_rows.begin(), m_rows.end(), focusWidget());
    const int count = int(m_rows.size());
    // Without a focused row, Down starts at -1 and reaches row 0, and Up starts at count and
    // reaches the last row. With three rows and the last disabled, Down from row 1 tries 2, then
    // wraps to 0. An empty list never enters the loop, so the modulo cannot divide by zero.
    int at = current == m_rows.end() ? (step > 0 ? -1 : count) : int(current - m_rows.begin());
    for (int tried = 0; tried < count; ++tried) {
        at = (at + step + count) % count;
        if (m_rows[at]->isEnabled()) {
            m_rows[at]->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void MenuSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        moveFocus(event->key() == Qt::Key_Down ? 1 : -1);
        return;
    }
    // The base class leaves other keys unaccepted, which lets Escape travel up to the dialog.
    QWidget::keyPressEvent(event);
}

QCoro::Task<std::optional<int>> showMenuSheet(MenuSheetModel model, QWidget *context,
                                              QString name, QImage headerPhoto)
{
    // The builder owns the model, photo and name, so it does not depend on this function's
    // parameters when it is run.
    DialogBuilder builder = [model = std::move(model), photo = std::move(headerPhoto),
                             name](QDialog &dialog) -> QWidget * {
        dialog.setAccessibleName(name);
        dialog.setWindowTitle(name);
        return new MenuSheet(model, photo);
    };
    const std::optional<QVariant> answer = co_await presentModal(std::move(builder), context);
    // Index 0 is a valid choice, so a missing answer is told apart by the optional and not by the
    // number.
    if (!answer || !answer->canConvert<int>())
        co_return std::nullopt;
    co_return answer->toInt();
}

} // namespace kiveta
