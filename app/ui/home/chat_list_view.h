#pragma once
// The chat list as one painted, keyboard-first list: Up and Down move through the chats and
// island headers, Enter or a click opens a chat or folds an island, the menu key or a secondary
// click asks for the row's menu. Screen readers see an ordinary list whose items read the rows'
// accessible texts. The rows come from a ChatListModel the owner keeps up to date.

#include "app/ui/widgets/painted_list_view.h"

namespace kiveta {

class AvatarCache;
class ChatListModel;

class ChatListView : public PaintedListView
{
    Q_OBJECT
public:
    ChatListView(ChatListModel *model, AvatarCache *avatars, const QString &ownDeviceId,
                 QWidget *parent = nullptr);

    void setOwnDeviceId(const QString &deviceId);

signals:
    void chatOpened(const QString &chatId);
    void islandToggled(const QString &islandId);
    void chatMenuRequested(const QString &chatId, const QPoint &globalPos);
    void islandMenuRequested(const QString &islandId, const QPoint &globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void activate(const QModelIndex &index) override;

    ChatListModel *m_model;
};

} // namespace kiveta
