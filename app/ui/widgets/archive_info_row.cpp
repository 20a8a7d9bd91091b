/*
 * Shows an icon and a wrapping label in one colour; the layout places the label as a child widget,
 * while the row paints the icon itself.
 */
#include "app/ui/widgets/archive_info_row.h"

#include "app/ui/widgets/widgets_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets.infoRow;

} // namespace

ArchiveInfoRow::ArchiveInfoRow(LineIcon icon, const QString &label, const QColor &colour,
                               QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_colour(colour)
    , m_label(new QLabel(label, this))
{
    // Markup in the text is shown as written instead of being interpreted.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    QPalette ink = m_label->palette();
    ink.setColor(QPalette::WindowText, colour);
    m_label->setPalette(ink);
    auto *row = new QHBoxLayout(this);
    // The icon is painted in the room the left margin leaves.
    row->setContentsMargins(st.paddingX + st.iconSize + st.gap, st.paddingY, st.paddingX,
                            st.paddingY);
    row->addWidget(m_label);
    // Leaves room for the icon beside a short label; a wrapped label can make the row taller, and
    // paintEvent centres the icon in the actual height.
    setMinimumHeight(st.iconSize + 2 * st.paddingY);
}

void ArchiveInfoRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF box(st.paddingX, (height() - st.iconSize) / 2.0, st.iconSize, st.iconSize);
    paintLineIcon(painter, m_icon, box, m_colour);
}

} // namespace kiveta
