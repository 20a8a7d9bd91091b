/*
 * Joins the chat list model to a painting delegate and turns clicks, keys and menu requests into
 * signals that carry a chat or island id. The view does not fold islands or open chats itself: the
 * owner answers the signals and updates the model, whose changes come back as repaints and a
 * current row.
 */
#include "app/ui/home/chat_list_view.h"

#include "app/ui/home/chat_list_model.h"
#include "app/ui/home/chat_row_delegate.h"
#include "app/ui/widgets/avatar/avatar_cache.h"

#include <QContextMenuEvent>

namespace kiveta {

ChatListView::ChatListView(ChatListModel *model, AvatarCache *avatars, const QString &ownDeviceId,
                           QWidget *parent)
    : PaintedListView(QStringLiteral("Список чатов"), parent)
    , m_model(model)
{
    setModel(model);
    auto *delegate = new ChatRowDelegate(model, avatars, ownDeviceId, this);
    setItemDelegate(delegate);
    // The delegate names a row by key, since positions can shift while it animates; a key whose
    // row has gone is ignored.
    connect(delegate, &ChatRowDelegate::rowChanged, this, [this](const QString &key) {
        if (const int row = m_model->rowOfKey(key); row >= 0)
            update(m_model->index(row));
    });
    // The cache may be null; the list then gets no repaints for images.
    if (avatars) {
        connect(avatars, &AvatarCache::imageReady, viewport(), qOverload<>(&QWidget::update));
    }
    // A row that came in with nothing current gives the keyboard a place to start.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (!currentIndex().isValid() && m_model->rowCount() > 0)
            setCurrentIndex(m_model->index(0));
    });
    // Rows already in the model sent no rowsInserted to this view, so they are handled here.
    if (m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0));
}

void ChatListView::setOwnDeviceId(const QString &deviceId)
{
    // The cast holds as long as the delegate set in the constructor is not replaced.
    static_cast<ChatRowDelegate *>(itemDelegate())->setOwnDeviceId(deviceId);
    viewport()->update();
}

void ChatListView::activate(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const ChatListRow &row = m_model->rowAt(index.row());
    if (row.kind == ChatListRow::Kind::island)
        emit islandToggled(row.island.id);
    else
        emit chatOpened(row.chat.id);
}

void ChatListView::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu opened from the keyboard belongs to the current row and appears at its centre,
    // because the pointer may be elsewhere. A click on empty space gives no row and no menu.
    const QModelIndex index =
        event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid())
        return;
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : viewport()->mapToGlobal(visualRect(index).center());
    const ChatListRow &row = m_model->rowAt(index.row());
    if (row.kind == ChatListRow::Kind::island)
        emit islandMenuRequested(row.island.id, at);
    else
        emit chatMenuRequested(row.chat.id, at);
    event->accept();
}

} // namespace kiveta
