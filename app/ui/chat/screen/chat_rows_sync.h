#pragma once
// Keeps the message list in step with the chat's shown messages: after each load it tells the
// list which rows went, which came and which changed, so the rows on screen stay where they
// are; a new layout of the chat (another view, the first load's end) starts the list afresh.
// The rows it holds are the ones the row provider reads.

#include "app/messaging/outbox/history_assembly.h"
#include "app/model/message.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kiveta {

class MessageListView;

// What a row shows besides its own message, as far as it can change while the row stays.
struct RowInputs
{
    std::optional<EditState> edit{};
    std::optional<MessageReactions> reactions{};
    // The replied message as loaded, when there is one.
    std::optional<Message> replied{};
    bool readers = false;
    bool retrying = false;

    bool operator==(const RowInputs &) const = default;
};

class ChatRowsSync
{
public:
    using InputsOf = std::function<RowInputs(const Message &)>;

    explicit ChatRowsSync(InputsOf inputsOf);

    const QList<Message> &rows() const { return m_rows; }

    // Starts the list afresh with these rows.
    void reset(MessageListView &list, QList<Message> rows, int splitIndex, bool openAtSplit,
               bool showDivider);
    // The rows now shown: removals and insertions between the rows both lists keep in the same
    // order, and a change for every kept row whose message, neighbours or inputs differ.
    void update(MessageListView &list, QList<Message> rows);
    // Every row's inputs are read again (receipts, a retry); rows that differ are changed.
    void refreshInputs(MessageListView &list);
    // One row drawn differently without new inputs (a highlight, times shown).
    void changeRow(MessageListView &list, const QString &key);

private:
    struct Snapshot
    {
        Message message;
        RowInputs inputs;
        QString previous;
        QString next;

        bool operator==(const Snapshot &) const = default;
    };

    Snapshot snapshotAt(int index) const;
    void takeSnapshots();

    InputsOf m_inputsOf;
    QList<Message> m_rows;
    QList<QString> m_keys;
    QHash<QString, Snapshot> m_snapshots;
};

} // namespace kiveta
