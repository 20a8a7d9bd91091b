/*
 * Turns clicks, keys, holds and context-menu events on topic rows into signals, and keeps the
 * current row by its key while the model's rows change. New input and folding both run inside
 * keepingCurrent, because the model may remove the current row and insert it again. Holds and
 * context menus meet in requestEdit, which decides whether they count.
 */
#include "app/ui/topics/topic_list.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/topics/press_and_hold.h"
#include "app/ui/topics/topic_row_delegate.h"

#include <QContextMenuEvent>

namespace kiveta {

TopicList::TopicList(QWidget *parent)
    : PaintedListView(QStringLiteral("Топики"), parent)
    , m_model(new TopicListModel(this))
{
    setModel(m_model);
    // A view does not own its delegate; the parent frees it.
    setItemDelegate(new TopicRowDelegate(m_model, this));
    setUniformItemSizes(false);
    auto *hold = new PressAndHold(viewport());
    connect(hold, &PressAndHold::held, this,
            [this](const QPoint &pos) { requestEdit(indexAt(pos)); });
    // The model already has its first row here, built in its own constructor.
    setCurrentIndex(m_model->index(0));
    matchBackground();
}

void TopicList::setInput(TopicListInput input, const QDateTime &now)
{
    keepingCurrent([&] { m_model->setInput(std::move(input), now); });
}

void TopicList::keepingCurrent(const std::function<void()> &change)
{
    // Rows after one that moved are taken out and put back: the keyboard stays on its row.
    const QString key =
        currentIndex().isValid() ? m_model->itemAt(currentIndex().row()).key : QString();
    change();
    // With no current row the key is empty, which matches no row. If the row is gone, the view's
    // own choice stands, and row 0 is taken only when there is none.
    const int row = m_model->rowOfKey(key);
    if (row >= 0)
        setCurrentIndex(m_model->index(row));
    else if (!currentIndex().isValid() && m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0));
}

void TopicList::activate(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const TopicListItem &item = m_model->itemAt(index.row());
    switch (item.kind) {
    case TopicListItem::Kind::all:
        emit allOpened();
        break;
    case TopicListItem::Kind::closedGroup:
        keepingCurrent([this] { m_model->toggleClosed(); });
        break;
    case TopicListItem::Kind::topic:
        emit topicOpened(item.topic.id);
        break;
    }
}

void TopicList::requestEdit(const QModelIndex &index)
{
    if (!index.isValid() || !m_editable)
        return;
    const TopicListItem &item = m_model->itemAt(index.row());
    // An empty id marks the general topic.
    if (item.kind == TopicListItem::Kind::topic && !item.topic.id.isEmpty())
        emit editRequested(item.topic);
}

void TopicList::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu key points at no row, so it means the current one.
    requestEdit(event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos())
                                                            : currentIndex());
    event->accept();
}

void TopicList::changeEvent(QEvent *event)
{
    PaintedListView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        matchBackground();
}

void TopicList::matchBackground()
{
    // Below the last row the list shows the rows' own background.
    QPalette own = viewport()->palette();
    own.setColor(QPalette::Base, AppPalette::of(palette()).window);
    // Set on the viewport alone; setting the list's own palette would bring changeEvent back here.
    viewport()->setPalette(own);
}

void TopicList::resizeEvent(QResizeEvent *event)
{
    PaintedListView::resizeEvent(event);
    // Row heights follow the width the titles and previews wrap in.
    scheduleDelayedItemsLayout();
}

} // namespace kiveta
