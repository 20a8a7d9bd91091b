#pragma once
// Folding a chat's messages into what the screens show: one message per seq, the latest edit
// of each message, the reactions on each message, and the last plain message for the chat
// list. Pure functions over lists; none touches a store.

#include "app/model/log_entry_view.h"
#include "app/model/message.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kiveta {

// The key under which all devices of one person count as one author or reactor.
using AuthorKeyOf = std::function<QString(const Message &)>;

// What the latest accepted edit of a message changes.
struct EditState
{
    Micros time{}; // of the edit message
    QList<FormatSpan> formats{};
    QList<MentionSpan> mentions{};
    QString text{};

    bool operator==(const EditState &) const = default;
};

struct ReactorReaction
{
    QString reactor{};
    Micros time{};
    QString emoji{};

    bool operator==(const ReactorReaction &) const = default;
};

struct EmojiReactors
{
    QString emoji{};
    QStringList reactors{}; // in the order of byReactor

    bool operator==(const EmojiReactors &) const = default;
};

struct MessageReactions
{
    // In the order each emoji was first used on the message; only emoji that have reactors.
    QList<EmojiReactors> byEmoji{};
    // Each reactor's current reaction, in the order the reactors first reacted.
    QList<ReactorReaction> byReactor{};

    bool isEmpty() const { return byEmoji.isEmpty(); }
    bool operator==(const MessageReactions &) const = default;
};

// One element per seq, in the order of first appearance. Of two copies the readable one wins,
// then the deleted one, then the plain one, and a deletion of either copy stays with the
// winner. Pending messages (seq 0) are each kept.
QList<Message> mergeBySeq(const QList<Message> &messages);
QList<LogEntryView> mergeBySeq(const QList<LogEntryView> &entries);

// Seq of the edited message to its latest edit by the same author, over messages oldest first.
// An edit before its target, of a deleted target or from an unattributed device is ignored.
QHash<qint64, EditState> editsBySeq(const QList<Message> &messages, const AuthorKeyOf &authorOf);

// Seq of the target to its reactions, over messages oldest first; one reaction per reactor.
QHash<qint64, MessageReactions> reactionsBySeq(const QList<Message> &messages,
                                               const AuthorKeyOf &reactorOf);

// The message as edited: a plain payload of the edit's text and spans with the message's own
// files and reply.
Message withEdit(const Message &message, const EditState &edit);

// The last plain message of a chat with its latest edit applied; none when the entries and
// pending messages hold no plain message.
std::optional<Message> mergeLogEntries(const QList<LogEntryView> &entries,
                                       const QList<Message> &pending, const AuthorKeyOf &authorOf);

// The seqs, in order, that are not the seq of a service-like message among the messages.
QList<qint64> plainSeqsAmong(const QList<qint64> &seqs, const QList<Message> &messages);

} // namespace kiveta
