/*
 * Lays out a heading, an explanation and a scrolling list with one row per hidden topic, passing
 * each row's restore request on as its own. The list is built once in the constructor, and
 * emitting a request does not remove a row here. rowsHeight() adds up what the rows need at a
 * given width; sizeHint() uses it to ask for a fitting height and resizeEvent() to decide whether
 * scrolling is needed.
 */
#include "app/ui/topics/hidden_topics_sheet.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/topics/hidden_topic_row.h"
#include "app/ui/topics/topics_style.h"

#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kTopics.hidden;

} // namespace

HiddenTopicsSheet::HiddenTopicsSheet(const QList<TopicRecord> &hidden, QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Убранные топики"));
    auto *column = new QVBoxLayout(this);
    // No side margins, so the rows and their hover tint reach both edges; the two labels bring
    // their own side padding instead.
    column->setContentsMargins(0, st.padding, 0, st.padding / 2);
    column->setSpacing(st.headerGap);

    m_header = new QLabel(QStringLiteral("Убранные топики"), this);
    QFont heading = m_header->font();
    heading.setPointSize(st.titlePointSize);
    heading.setWeight(QFont::DemiBold);
    m_header->setFont(heading);
    m_header->setContentsMargins(st.padding, 0, st.padding, 0);
    m_subtitle = new QLabel(QStringLiteral("Вернуть — и топик снова появится у всех"), this);
    m_subtitle->setWordWrap(true);
    m_subtitle->setContentsMargins(st.padding, 0, st.padding, 0);
    QPalette muted = m_subtitle->palette();
    muted.setColor(QPalette::WindowText, AppPalette::of(palette()).secondaryText);
    m_subtitle->setPalette(muted);
    column->addWidget(m_header);
    column->addWidget(m_subtitle);
    // Comes on top of the layout's own spacing, so the gap above the rows is twice the one between
    // heading and explanation. sizeHint() counts these as three header gaps.
    column->addSpacing(st.headerGap);

    m_scroll = new QScrollArea(this);
    auto *scroll = m_scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    m_rows = new QWidget;
    m_rows->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const TopicRecord &topic : hidden) {
        auto *row = new HiddenTopicRow(topic, m_rows);
        // Signal to signal: the record passes through unchanged and the sheet's owner needs no
        // access to the rows.
        connect(row, &HiddenTopicRow::restoreRequested, this, &HiddenTopicsSheet::restoreRequested);
        rows->addWidget(row);
    }
    // The content widget is stretched to fill the viewport, so this takes up the spare height:
    // rows of 200 in a viewport of 300 stay at the top with 100 free below.
    rows->addStretch(1);
    // The scroll area takes ownership here, which is why m_rows was created without a parent. Its
    // layout has to be in place before this call.
    scroll->setWidget(m_rows);
    column->addWidget(scroll, 1);
}

int HiddenTopicsSheet::rowsHeight(int width) const
{
    int height = 0;
    // Asks each row for its height because titles may wrap differently; with no rows the sum is 0.
    for (const HiddenTopicRow *row : m_rows->findChildren<HiddenTopicRow *>())
        height += row->heightForWidth(width);
    return height;
}

void HiddenTopicsSheet::resizeEvent(QResizeEvent *event)
{
    // The check below uses the size of the whole scroll area, not its viewport, so the answer does
    // not depend on whether a scroll bar is already taking up width.
    QWidget::resizeEvent(event);
    // The scroll bar shows only when the rows do not fit: the scroll area alone would keep it
    // for rows that fit exactly once it narrows them.
    m_scroll->setVerticalScrollBarPolicy(rowsHeight(m_scroll->width()) <= m_scroll->height()
                                             ? Qt::ScrollBarAlwaysOff
                                             : Qt::ScrollBarAsNeeded);
}

QSize HiddenTopicsSheet::sizeHint() const
{
    // As tall as the rows, up to the sheet's share of the screen.
    const QMargins margins = layout()->contentsMargins();
    // Titles and explanation wrap, so a height only makes sense for a certain width. A sheet still
    // narrower than its preferred width is measured at the preferred one, which avoids an overly
    // tall hint.
    const int width = std::max(this->width(), QWidget::sizeHint().width());
    int height = margins.top() + margins.bottom() + m_header->sizeHint().height() +
                 m_subtitle->heightForWidth(width) + 3 * st.headerGap;
    height += rowsHeight(width);
    // With a factor of 0.6 and 1000 pixels available, content of 900 is cut to 600 and the rows
    // scroll. Without a screen the full height is returned.
    if (const QScreen *shown = screen())
        height = std::min(height, int(shown->availableGeometry().height() * st.maxHeightFactor));
    return QSize(QWidget::sizeHint().width(), height);
}

} // namespace kiveta
