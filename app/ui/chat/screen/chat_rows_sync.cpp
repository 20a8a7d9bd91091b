/*
 * Turns two successive lists of messages into the row removals, insertions and changes that the
 * list view needs. Rows, keys and snapshots describe the same list: keys run parallel to rows, and
 * snapshots remember by key what each row was last shown with. A reset fills them and starts the
 * view anew, an update compares keys first and snapshots after, and a refresh compares snapshots
 * alone.
 */
#include "app/ui/chat/screen/chat_rows_sync.h"

#include "app/ui/chat/message_list/message_list_view.h"

#include <algorithm>

namespace kiveta {

ChatRowsSync::ChatRowsSync(InputsOf inputsOf)
    : m_inputsOf(std::move(inputsOf))
{
}

ChatRowsSync::Snapshot ChatRowsSync::snapshotAt(int index) const
{
    // Rows and keys must already be in step here. A missing neighbour at either end is an empty
    // key, and without an input function the inputs stay at their defaults.
    const Message &message = m_rows[index];
    return Snapshot{message, m_inputsOf ? m_inputsOf(message) : RowInputs{},
                    index > 0 ? m_keys[index - 1] : QString(),
                    index + 1 < m_keys.size() ? m_keys[index + 1] : QString()};
}

void ChatRowsSync::takeSnapshots()
{
    m_snapshots.clear();
    m_snapshots.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        m_snapshots.insert(m_keys[i], snapshotAt(i));
}

void ChatRowsSync::reset(MessageListView &list, QList<Message> rows, int splitIndex,
                         bool openAtSplit, bool showDivider)
{
    m_rows = std::move(rows);
    m_keys.clear();
    m_keys.reserve(m_rows.size());
    for (const Message &message : std::as_const(m_rows))
        m_keys.append(messageKey(message));
    takeSnapshots();
    list.reset(splitIndex, openAtSplit, showDivider);
}

void ChatRowsSync::update(MessageListView &list, QList<Message> rows)
{
    QList<QString> keys;
    keys.reserve(rows.size());
    for (const Message &message : std::as_const(rows))
        keys.append(messageKey(message));

    // The rows both lists share at their ends stay; what lies between goes and comes.
    qsizetype head = 0;
    const qsizetype shorter = std::min(keys.size(), m_keys.size());
    while (head < shorter && keys[head] == m_keys[head])
        ++head;
    qsizetype tail = 0;
    // The head is taken off the limit so that no row counts twice; otherwise two equal lists would
    // make the removed count negative. Going from 1..6 to 1, 2, 4, 5, 6 gives head 2 and tail 3,
    // so one row is removed at index 2 and none inserted.
    while (tail < shorter - head &&
           keys[keys.size() - 1 - tail] == m_keys[m_keys.size() - 1 - tail])
        ++tail;
    const qsizetype removed = m_keys.size() - head - tail;
    const qsizetype inserted = keys.size() - head - tail;

    if (removed > 0) {
        // The list reads nothing of the provider while it drops rows, but it may lay out the
        // rest right after: the provider holds the rows both lists share meanwhile.
        m_rows = m_rows.mid(0, head) + m_rows.mid(m_rows.size() - tail);
        m_keys = m_keys.mid(0, head) + m_keys.mid(m_keys.size() - tail);
        list.rowsRemoved(int(head), int(removed));
    }
    m_rows = std::move(rows);
    m_keys = std::move(keys);
    if (inserted > 0)
        list.rowsInserted(int(head), int(inserted));

    QHash<QString, Snapshot> previous = std::move(m_snapshots);
    takeSnapshots();
    for (int i = 0; i < m_keys.size(); ++i) {
        // Inserted rows were announced above, so just the kept ones are compared.
        if (i >= head && i < head + inserted)
            continue;
        // Neighbours count too: when 6 follows 1..5, the next key of row 5 goes from empty to that
        // of 6, and row 5 is reported as changed.
        const auto before = previous.constFind(m_keys[i]);
        if (before == previous.cend() || !(*before == m_snapshots.value(m_keys[i])))
            list.rowChanged(i);
    }
}

void ChatRowsSync::refreshInputs(MessageListView &list)
{
    for (int i = 0; i < m_keys.size(); ++i) {
        Snapshot now = snapshotAt(i);
        auto before = m_snapshots.find(m_keys[i]);
        if (before != m_snapshots.end() && *before == now)
            continue;
        // The new snapshot is stored so that the next refresh does not report the same difference
        // again.
        m_snapshots.insert(m_keys[i], std::move(now));
        list.rowChanged(i);
    }
}

void ChatRowsSync::changeRow(MessageListView &list, const QString &key)
{
    const qsizetype index = m_keys.indexOf(key);
    if (index >= 0)
        list.rowChanged(int(index));
}

} // namespace kiveta
