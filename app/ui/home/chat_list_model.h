#pragma once
// The chat list's rows for its list view. A new set of rows is brought in by removing, moving,
// inserting and changing rows matched by their key (the chat or the island), never by a reset,
// so the view keeps its scroll position, its current row and its running animations. While the
// view folds an island away, the island's chats may stay in the list until the fold is done.

#include "app/ui/home/chat_list_rows.h"

#include <QAbstractListModel>
#include <QSet>

namespace kiveta {

class ChatListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        // True for an island header.
        IslandRole,
        UnreadRole,
    };

    explicit ChatListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QList<ChatListRow> &rows() const { return m_rows; }
    const ChatListRow &rowAt(int row) const { return m_rows[row]; }
    // -1 when no row has the key.
    int rowOfKey(const QString &key) const;
    void setRows(const QList<ChatListRow> &rows);

    // When on, an island that folds keeps its chats' rows (as they were) after its header until
    // finishFolding is called for it.
    void setKeepFoldingRows(bool keep) { m_keepFolding = keep; }
    bool isFolding(const QString &islandKey) const { return m_folding.contains(islandKey); }
    // The island's kept rows go; the list becomes the rows last set.
    void finishFolding(const QString &islandKey);

private:
    // The rows with the chats of the islands still folding kept after their headers.
    QList<ChatListRow> withFoldingRows(const QList<ChatListRow> &rows);
    void apply(const QList<ChatListRow> &rows);
    int find(const QString &key, int from) const;
    void removeMissing(const QList<ChatListRow> &rows);

    QList<ChatListRow> m_rows;
    QList<ChatListRow> m_wanted;
    bool m_keepFolding = false;
    QSet<QString> m_folding;
};

} // namespace kiveta
