/*
 * Draws one menu entry by hand and turns a mouse release, a key or an assistive tool's press into
 * the same activated() signal. Size and painting share labelWidth() and linesFor(), so the height
 * given for a width matches the lines drawn at it. The accessible class at the top reads the row's
 * state and is handed out by a factory that the constructor installs.
 */
#include "app/ui/widgets/menu_row.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/accessible_button.h"
#include "app/ui/widgets/widgets_style.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

// The row is painted, so without this it would read as a nameless pane with nothing to press.
class AccessibleMenuRow : public QAccessibleWidget
{
public:
    explicit AccessibleMenuRow(MenuRow *row)
        : QAccessibleWidget(row, QAccessible::MenuItem)
    {}

    QStringList actionNames() const override
    {
        // Puts the press action first and keeps whatever the plain widget offers.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const auto *row = static_cast<const MenuRow *>(widget());
        // An unchecked row reports neither flag, so it is read as a plain entry and not as an
        // unticked box.
        state.checkable = row->isChecked();
        state.checked = row->isChecked();
        return state;
    }

    void doAction(const QString &action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Queued, so the tool's call returns before what the row opens has begun.
        auto *row = static_cast<MenuRow *>(widget());
        // The row is the call's context, so a press still waiting in the queue is dropped if the
        // row is deleted first.
        QMetaObject::invokeMethod(
            row, [row] { emit row->activated(); }, Qt::QueuedConnection);
    }
};

QAccessibleInterface *accessibleMenuRow(const QString &key, QObject *object)
{
    // Null for any other class name leaves that object to other factories; the match is also what
    // makes the cast below valid.
    if (key != QLatin1String(MenuRow::staticMetaObject.className()))
        return nullptr;
    return new AccessibleMenuRow(static_cast<MenuRow *>(object));
}

} // namespace

MenuRow::MenuRow(IconPainter icon, QString label, std::optional<QColor> iconColour, QWidget *parent)
    : QWidget(parent)
    , m_icon(std::move(icon))
    , m_label(std::move(label))
    , m_iconColour(iconColour)
{
    installAccessibleFactory(&accessibleMenuRow);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void MenuRow::setSubtitle(const QString &subtitle)
{
    m_subtitle = subtitle;
    setAccessibleDescription(subtitle);
    // A subtitle adds a line to the height, so the layout has to ask for the size again; a change
    // of colour alone only needs a repaint.
    updateGeometry();
    update();
}

void MenuRow::setLabelColour(std::optional<QColor> colour)
{
    m_labelColour = colour;
    update();
}

void MenuRow::setChecked(bool checked)
{
    m_checked = checked;
    update();
}

// The width left for text after both paddings, the icon and its gap, and the check mark with its
// gap when there is one. It is at least 1, so a very narrow row still gives the text layout a
// positive width.
int MenuRow::labelWidth(int width) const
{
    const int check = m_checked ? st.menuRow.iconSize + st.menuRow.gap : 0;
    return std::max(1, width - 2 * st.menuRow.padding - st.menuRow.iconSize - st.menuRow.gap -
                           check);
}

// Lets QTextLayout choose the breaks, then copies each line's part of the label. With a limit of
// two lines, the first is copied as broken, and the second gets all the remaining text and is
// shortened only if that does not fit.
QStringList MenuRow::linesFor(int width) const
{
    QTextLayout layout(m_label, font());
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line's length is known only after its width is set, so this must come before
        // textLength() is read.
        line.setLineWidth(width);
        if (lines.size() == st.menuRow.lines - 1) {
            // The last allowed line takes the rest of the label, cut with an ellipsis.
            lines << fontMetrics().elidedText(m_label.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // Trimming drops the space at which the line was broken.
        lines << m_label.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList MenuRow::shownLines() const
{
    return linesFor(labelWidth(width()));
}

// The icon sets the least height: a short label is centred beside it, while a taller block of
// label and subtitle makes the row grow.
int MenuRow::heightForWidth(int width) const
{
    const int subtitle = m_subtitle.isEmpty() ? 0 : fontMetrics().lineSpacing();
    const int text =
        int(linesFor(labelWidth(width)).size()) * fontMetrics().lineSpacing() + subtitle;
    return std::max(st.menuRow.iconSize, text) + 2 * st.menuRow.padding;
}

QSize MenuRow::sizeHint() const
{
    // The same space that labelWidth() takes away; the two sums must change together, or the
    // hinted width would no longer fit the label on one line.
    const int check = m_checked ? st.menuRow.iconSize + st.menuRow.gap : 0;
    const int width = 2 * st.menuRow.padding + st.menuRow.iconSize + st.menuRow.gap + check +
                      std::max(fontMetrics().horizontalAdvance(m_label),
                               fontMetrics().horizontalAdvance(m_subtitle));
    return QSize(width, heightForWidth(width));
}

void MenuRow::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (hasFocus() || underMouse()))
        painter.fillRect(rect(), colours.container);
    const QColor disabled = palette().color(QPalette::Disabled, QPalette::WindowText);
    const QColor labelColour = isEnabled() ? m_labelColour.value_or(colours.text) : disabled;
    // A label colour set on the row wins over the icon's own, so the two match; without either,
    // the icon is muted. Disabled rows ignore both.
    const QColor iconColour =
        isEnabled() ? m_labelColour.value_or(m_iconColour.value_or(colours.secondaryText))
                    : disabled;
    const QStringList lines = shownLines();
    const int lineHeight = fontMetrics().lineSpacing();
    // The label's lines and the subtitle are centred as one block, so the subtitle counts as one
    // more line here.
    const int textHeight = int(lines.size() + (m_subtitle.isEmpty() ? 0 : 1)) * lineHeight;
    const QRectF icon(st.menuRow.padding, (height() - st.menuRow.iconSize) / 2.0,
                      st.menuRow.iconSize, st.menuRow.iconSize);
    if (m_icon)
        m_icon(painter, icon, iconColour);
    painter.setPen(labelColour);
    const int left = st.menuRow.padding + st.menuRow.iconSize + st.menuRow.gap;
    const int textWidth = labelWidth(width());
    int top = (height() - textHeight) / 2;
    for (const QString &line : lines) {
        painter.drawText(QRect(left, top, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        top += lineHeight;
    }
    // After the loop, top stands just below the last label line, which is where the subtitle goes.
    if (!m_subtitle.isEmpty()) {
        painter.setPen(isEnabled() ? colours.secondaryText : disabled);
        painter.drawText(QRect(left, top, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(m_subtitle, Qt::ElideRight, textWidth));
    }
    if (m_checked) {
        const QRectF mark(width() - st.menuRow.padding - st.menuRow.iconSize,
                          (height() - st.menuRow.iconSize) / 2.0, st.menuRow.iconSize,
                          st.menuRow.iconSize);
        // On the glyph grid, like the icons.
        painter.save();
        painter.translate(mark.topLeft());
        // Brings the grid to the mark's size, so the points and the pen's width below are in grid
        // units and scale together.
        const qreal scale = mark.width() / st.glyph.size;
        painter.scale(scale, scale);
        painter.setPen(
            QPen(colours.primary, st.glyph.stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        const QPointF points[] = {{5, 12.5}, {10, 17.5}, {19, 7}};
        painter.drawPolyline(points, 3);
        painter.restore();
    }
}

void MenuRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the row and let go outside chooses nothing.
    if (rect().contains(event->position().toPoint()))
        emit activated();
}

void MenuRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        emit activated();
        return;
    }
    // Other keys go to the base class, so a parent can still act on them, to move between rows for
    // example.
    QWidget::keyPressEvent(event);
}

} // namespace kiveta
