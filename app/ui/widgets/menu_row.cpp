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
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Queued, so the tool's call returns before what the row opens has begun.
        auto *row = static_cast<MenuRow *>(widget());
        QMetaObject::invokeMethod(
            row, [row] { emit row->activated(); }, Qt::QueuedConnection);
    }
};

QAccessibleInterface *accessibleMenuRow(const QString &key, QObject *object)
{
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

int MenuRow::labelWidth(int width) const
{
    return std::max(1, width - 2 * st.menuRow.padding - st.menuRow.iconSize - st.menuRow.gap);
}

QStringList MenuRow::linesFor(int width) const
{
    QTextLayout layout(m_label, font());
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == st.menuRow.lines - 1) {
            // The last allowed line takes the rest of the label, cut with an ellipsis.
            lines << fontMetrics().elidedText(m_label.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << m_label.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QStringList MenuRow::shownLines() const
{
    return linesFor(labelWidth(width()));
}

int MenuRow::heightForWidth(int width) const
{
    const int text = int(linesFor(labelWidth(width)).size()) * fontMetrics().lineSpacing();
    return std::max(st.menuRow.iconSize, text) + 2 * st.menuRow.padding;
}

QSize MenuRow::sizeHint() const
{
    const int width = 2 * st.menuRow.padding + st.menuRow.iconSize + st.menuRow.gap +
                      fontMetrics().horizontalAdvance(m_label);
    return QSize(width, heightForWidth(width));
}

void MenuRow::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus() || underMouse())
        painter.fillRect(rect(), colours.container);
    const QStringList lines = shownLines();
    const int textHeight = int(lines.size()) * fontMetrics().lineSpacing();
    const QRectF icon(st.menuRow.padding, (height() - st.menuRow.iconSize) / 2.0,
                      st.menuRow.iconSize, st.menuRow.iconSize);
    if (m_icon)
        m_icon(painter, icon, m_iconColour.value_or(colours.secondaryText));
    painter.setPen(colours.text);
    const int left = st.menuRow.padding + st.menuRow.iconSize + st.menuRow.gap;
    int top = (height() - textHeight) / 2;
    for (const QString &line : lines) {
        painter.drawText(QRect(left, top, labelWidth(width()), fontMetrics().lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        top += fontMetrics().lineSpacing();
    }
}

void MenuRow::mouseReleaseEvent(QMouseEvent *event)
{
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
    QWidget::keyPressEvent(event);
}

} // namespace kiveta
