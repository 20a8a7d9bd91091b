#pragma once
// The page a chat opens in the right pane until the conversation view exists: the chat's header
// (avatar and title) and a line saying the conversation is not shown yet. The page is named
// after the chat, so assistive tools find it by the chat's title.

#include "app/ui/home/chat_list_rows.h"

#include <QWidget>

namespace kiveta {

class AvatarCache;

class ChatPagePlaceholder : public QWidget
{
    Q_OBJECT
public:
    ChatPagePlaceholder(const ChatListRow &row, AvatarCache *avatars, const QString &ownDeviceId,
                        QWidget *parent = nullptr);

    const QString &chatId() const { return m_row.chat.id; }
    // The chat's row as the list now shows it (a new title, a new picture).
    void setRow(const ChatListRow &row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    ChatListRow m_row;
    AvatarCache *m_avatars;
    QString m_ownDeviceId;
};

} // namespace kiveta
