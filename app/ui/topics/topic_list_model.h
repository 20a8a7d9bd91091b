#pragma once
// The rows of the topic list: "Все сообщения", the open topics, and, when some are closed, the
// "Закрытые (N)" header with the closed topics below it while the group is open. The group's
// open or closed state lives here for as long as the list is shown. New rows change the rows
// whose keys stay in place and replace only those after the first that moved, never by a reset,
// so the view keeps its scroll position.

#include "app/chats/topics_state.h"
#include "app/model/message.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>

#include <functional>

namespace kiveta {

// What the chat screen gives the topic list.
struct TopicListInput
{
    QList<TopicWithCounts> rows{};
    // The latest message of each topic by topic id; a topic without messages has none.
    QHash<QString, Message> lastMessages{};
    bool showUnread = true;
    // "Вы" for an own message, else the sender's name in the chat.
    std::function<QString(const Message &)> authorLabel{};
    // The message's one-line text.
    std::function<QString(const Message &)> previewText{};
};

struct TopicListItem
{
    enum class Kind { all, topic, closedGroup };

    Kind kind = Kind::topic;
    QString key{};
    TopicRecord topic{};
    QString icon{}; // "#" or the topic's emoji
    QString title{};
    QString subtitle{};
    QString time{}; // empty without a last message
    int unread = 0; // 0 when not shown
    bool inGroup = false;
    bool groupOpen = false;

    QString accessibleText() const;
    bool operator==(const TopicListItem &) const = default;
};

class TopicListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1 };

    explicit TopicListModel(QObject *parent = nullptr);

    // `now` tells today's date for the times.
    void setInput(TopicListInput input, const QDateTime &now);
    const QList<TopicListItem> &items() const { return m_items; }
    const TopicListItem &itemAt(int row) const { return m_items[row]; }
    int rowOfKey(const QString &key) const;
    bool closedOpen() const { return m_closedOpen; }
    void toggleClosed();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void rebuild();

    TopicListInput m_input;
    QDateTime m_now;
    bool m_closedOpen = false;
    QList<TopicListItem> m_items;
};

} // namespace kiveta
