#pragma once
// Paints the chat list's rows: a chat as its avatar, title, marks and time over the draft, new
// message or preview line with the pin and the unread badge; an island as a raised header band
// with its arrow, glyph, title, chat count and unread sum. Everything is drawn in logical pixels
// on the painter, so it stays sharp at any device pixel ratio.

#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

class QVariantAnimation;

namespace kiveta {

class AvatarCache;
class ChatListModel;
struct ChatListRow;

class ChatRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // The delegate folds islands away over its animation: it has the model keep a folding
    // island's rows until the fold is done.
    ChatRowDelegate(ChatListModel *model, AvatarCache *avatars, QString ownDeviceId,
                    QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // How far an island header's arrow has turned from pointing right (0, folded) to pointing
    // down (1, open): it turns over a short animation when the island folds or opens.
    qreal arrowTurn(const ChatListRow &row) const;
    // How open the island with the header key is, 0 to 1: its arrow's turn and the share of its
    // chats' height that shows, from the top.
    qreal openness(const QString &islandKey) const;
    // The height of the row as it shows now; an island's chat is cut while the island folds.
    int rowHeight(int row) const;
    // This device's id, which tells a direct chat's peer; it is known once the session started.
    void setOwnDeviceId(const QString &deviceId) { m_ownDeviceId = deviceId; }

signals:
    // The row with the key needs painting again (its arrow is turning).
    void rowChanged(const QString &key);

private:
    void seeIslands(int first, int last, bool animate);
    // The island's chats change height with its openness.
    void islandMoved(const QString &key);

    void paintChat(QPainter &painter, const QStyleOptionViewItem &option, const QRect &rect,
                   const ChatListRow &row) const;
    void paintIsland(QPainter &painter, const QStyleOptionViewItem &option, const QRect &rect,
                     const ChatListRow &row) const;
    // The base avatar with the marks of a live place and of the chat's kind; background is the
    // row's colour, which rings the kind mark off the avatar.
    void paintChatAvatar(QPainter &painter, const QStyleOptionViewItem &option, const QRectF &box,
                         const ChatListRow &row, const QColor &background) const;
    void paintBaseAvatar(QPainter &painter, const QStyleOptionViewItem &option, const QRectF &box,
                         const ChatListRow &row) const;

    ChatListModel *m_model;
    QPointer<AvatarCache> m_avatars;
    QString m_ownDeviceId;
    // Folded or not, as last seen, per island key.
    QHash<QString, bool> m_folded;
    QHash<QString, QVariantAnimation *> m_turns;
};

} // namespace kiveta
