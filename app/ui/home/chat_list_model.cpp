/*
 * Keeps the rows on screen and brings them to a new list through the smallest fitting row signals,
 * so that views keep their state for rows that stay. setRows stores the wanted rows,
 * withFoldingRows may add the chats of islands that are just collapsing, and apply removes, moves,
 * inserts and updates by key. finishFolding then drops the added chats.
 */
#include "app/ui/home/chat_list_model.h"

#include <QSet>

namespace kiveta {

ChatListModel::ChatListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

int ChatListModel::rowCount(const QModelIndex &parent) const
{
    // A list has no rows below a row, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChatListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChatListRow &row = m_rows[index.row()];
    const bool island = row.kind == ChatListRow::Kind::island;
    switch (role) {
    case Qt::DisplayRole:
        return island ? row.island.title : row.title;
    case Qt::AccessibleTextRole:
        return row.accessibleText();
    case KeyRole:
        return row.key;
    case IslandRole:
        return island;
    case UnreadRole:
        return island ? row.unreadSum : row.unread;
    default:
        return {};
    }
}

int ChatListModel::rowOfKey(const QString &key) const
{
    return find(key, 0);
}

// Starting at `from` lets apply look only among the rows it has not settled yet.
int ChatListModel::find(const QString &key, int from) const
{
    for (int i = from; i < m_rows.size(); ++i) {
        if (m_rows[i].key == key)
            return i;
    }
    return -1;
}

void ChatListModel::removeMissing(const QList<ChatListRow> &rows)
{
    QSet<QString> kept;
    for (const ChatListRow &row : rows)
        kept.insert(row.key);
    // From the end, one signal per run of adjacent rows.
    for (int last = int(m_rows.size()) - 1; last >= 0; --last) {
        if (kept.contains(m_rows[last].key))
            continue;
        int first = last;
        // Widens the run towards the front. With a b c d e and only a and d kept, e goes first,
        // then b and c under one signal; going from the end keeps the smaller indexes valid.
        while (first > 0 && !kept.contains(m_rows[first - 1].key))
            --first;
        beginRemoveRows(QModelIndex(), first, last);
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first;
    }
}

void ChatListModel::setRows(const QList<ChatListRow> &rows)
{
    // Kept without the folding rows, so that finishFolding can build the list again from it.
    m_wanted = rows;
    apply(m_keepFolding ? withFoldingRows(rows) : rows);
}

void ChatListModel::finishFolding(const QString &islandKey)
{
    // A key that isn't folding changes nothing, so a repeated call is harmless. Once removed, the
    // island is already shown as collapsed, so it doesn't start folding again and its chats go.
    if (m_folding.remove(islandKey))
        apply(withFoldingRows(m_wanted));
}

QList<ChatListRow> ChatListModel::withFoldingRows(const QList<ChatListRow> &rows)
{
    QHash<QString, bool> wasCollapsed;
    QHash<QString, QList<ChatListRow>> shownChats;
    // Read from the rows on screen, which include chats kept by an earlier call, so a fold
    // survives further updates.
    for (const ChatListRow &row : std::as_const(m_rows)) {
        if (row.kind == ChatListRow::Kind::island)
            wasCollapsed.insert(row.key, row.island.collapsed);
        else if (!row.islandKey.isEmpty())
            shownChats[row.islandKey].append(row);
    }
    QSet<QString> listed;
    for (const ChatListRow &row : rows)
        listed.insert(row.key);
    QList<ChatListRow> merged;
    QSet<QString> folding;
    for (const ChatListRow &row : rows) {
        merged.append(row);
        if (row.kind != ChatListRow::Kind::island || !row.island.collapsed)
            continue;
        const auto was = wasCollapsed.constFind(row.key);
        // Only an island that was on screen expanded starts to fold; one that first appears
        // collapsed has no chats to keep.
        const bool startsFolding = was != wasCollapsed.cend() && !*was;
        if ((startsFolding || m_folding.contains(row.key)) && shownChats.contains(row.key)) {
            folding.insert(row.key);
            // A chat that moved elsewhere meanwhile is shown there only.
            for (const ChatListRow &chat : shownChats.value(row.key))
                if (!listed.contains(chat.key))
                    merged.append(chat);
        }
    }
    // Replaced as a whole, which also forgets islands that were expanded again or are gone.
    m_folding = folding;
    return merged;
}

void ChatListModel::apply(const QList<ChatListRow> &rows)
{
    // Comes first, so every row left has a place in `target`.
    removeMissing(rows);
    QHash<QString, int> target;
    for (int i = 0; i < rows.size(); ++i)
        target.insert(rows[i].key, i);

    // After step j the rows 0 to j match the wanted ones, so searches start at j + 1.
    for (int j = 0; j < rows.size(); ++j) {
        const ChatListRow &wanted = rows[j];
        if (j < m_rows.size() && m_rows[j].key != wanted.key) {
            const int at = find(wanted.key, j + 1);
            // The row here went further down (the wanted one is right after it): move it
            // behind the row it follows in the new order, one move instead of one per row it
            // passes.
            const int goal = target.value(m_rows[j].key);
            const int behind = goal > 0 ? find(rows[goal - 1].key, j + 1) : -1;
            // From A B C D to B C A D at j = 0: B is right after A, A's goal is 2, and C, the row
            // before that goal, is at 2. A moves behind C in one step.
            if (at == j + 1 && goal > j && behind > j) {
                // Qt counts the destination before the row is taken out, hence behind + 1, while
                // QList::move takes the final index.
                beginMoveRows(QModelIndex(), j, j, QModelIndex(), behind + 1);
                m_rows.move(j, behind);
                endMoveRows();
            } else if (at > j) {
                beginMoveRows(QModelIndex(), at, at, QModelIndex(), j);
                m_rows.move(at, j);
                endMoveRows();
            } else {
                beginInsertRows(QModelIndex(), j, j);
                m_rows.insert(j, wanted);
                endInsertRows();
            }
        } else if (j == m_rows.size()) {
            beginInsertRows(QModelIndex(), j, j);
            m_rows.append(wanted);
            endInsertRows();
        }
        // A moved row still has its old content, so it is compared after the moves, and only a
        // real change is signalled.
        if (m_rows[j] != wanted) {
            m_rows[j] = wanted;
            emit dataChanged(index(j), index(j));
        }
    }
}

} // namespace kiveta
