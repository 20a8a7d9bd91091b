/*
 * Folds a chat's messages into display state, leaving its input lists unchanged. Small overloads
 * for messages and log entries let one template merge the copies of either kind. Edits and
 * reactions are replayed in list order, so a later one replaces an earlier one. The chat list's
 * last message is found the other way round, walking from the newest back to the first plain
 * message; what was passed on the way is then turned oldest first and replayed for edits.
 */
#include "app/messaging/outbox/history_assembly.h"

#include <QSet>

#include <algorithm>
#include <tuple>

namespace kiveta {

namespace {

qint64 seqOf(const Message &message)
{
    return message.seq;
}

qint64 seqOf(const LogEntryView &entry)
{
    return entry.seq();
}

bool isReadable(const Message &message)
{
    return message.decrypted;
}

bool isReadable(const LogEntryView &entry)
{
    return entry.entry().decrypted;
}

bool isDeleted(const Message &message)
{
    return message.deleted;
}

bool isDeleted(const LogEntryView &entry)
{
    return entry.entry().deleted;
}

void markDeleted(Message &message)
{
    message.deleted = true;
}

// The flag is set on a copy of the entry, and a new view built from it replaces the old one.
void markDeleted(LogEntryView &entry)
{
    LogEntry deleted = entry.entry();
    deleted.deleted = true;
    entry = LogEntryView(std::move(deleted));
}

// Tuples compare from left to right, so being readable outweighs the rest: a readable, undeleted
// copy beats an unreadable, deleted one.
template<typename T>
std::tuple<bool, bool, bool> rank(const T &element)
{
    return {isReadable(element), isDeleted(element), element.isPlain()};
}

template<typename T>
QList<T> mergeCopies(const QList<T> &elements)
{
    QList<T> merged;
    QHash<qint64, qsizetype> positions;
    for (const T &element : elements) {
        const qint64 seq = seqOf(element);
        // Pending messages all have seq 0, so matching them by seq would fold them into one.
        if (seq == 0) {
            merged.append(element);
            continue;
        }
        const auto it = positions.constFind(seq);
        if (it == positions.cend()) {
            positions.insert(seq, merged.size());
            merged.append(element);
            continue;
        }
        T &kept = merged[*it];
        // A copy of a deleted message must not bring its body back.
        const bool deleted = isDeleted(kept) || isDeleted(element);
        // Only a strictly higher rank replaces the kept copy, so equal copies leave the first. The
        // winner takes over the position of the first copy.
        if (rank(element) > rank(kept))
            kept = element;
        // The deletion was noted before the replacement because the deleted copy may be the one
        // just overwritten.
        if (deleted && !isDeleted(kept))
            markDeleted(kept);
    }
    return merged;
}

} // namespace

QList<Message> mergeBySeq(const QList<Message> &messages)
{
    return mergeCopies(messages);
}

QList<LogEntryView> mergeBySeq(const QList<LogEntryView> &entries)
{
    return mergeCopies(entries);
}

QHash<qint64, EditState> editsBySeq(const QList<Message> &messages, const AuthorKeyOf &authorOf)
{
    // Points into the caller's list, which stays unchanged throughout the call.
    QHash<qint64, const Message *> targets;
    QHash<qint64, EditState> edits;
    for (const Message &message : messages) {
        if (const auto &edit = message.payload.edit) {
            // Only messages already walked are in targets, so an edit listed before its target
            // finds nothing and is dropped.
            const Message *target = targets.value(edit->to);
            if (target && !target->deleted && !message.senderDeviceId.isEmpty() &&
                authorOf(*target) == authorOf(message)) {
                // insert replaces the earlier edit, so the last accepted one in list order wins,
                // whatever its time says.
                edits.insert(edit->to, EditState{message.time, message.payload.formats,
                                                 message.payload.mentions, edit->text});
            }
        }
        // A pending message can't be a target, yet a pending edit of a stored message has already
        // been applied above.
        if (message.seq != 0)
            targets.insert(message.seq, &message);
    }
    return edits;
}

QHash<qint64, MessageReactions> reactionsBySeq(const QList<Message> &messages,
                                               const AuthorKeyOf &reactorOf)
{
    struct Reactions
    {
        QStringList emojiOrder;
        QList<ReactorReaction> byReactor;
    };
    QHash<qint64, Reactions> byTarget;
    for (const Message &message : messages) {
        const auto &reaction = message.payload.reaction;
        if (!reaction)
            continue;
        const QString reactor = reactorOf(message);
        // Creates the target's record even for a removal that matches nothing; records left
        // without reactors are skipped when the result is built.
        Reactions &target = byTarget[reaction->to];
        const auto current =
            std::find_if(target.byReactor.begin(), target.byReactor.end(),
                         [&](const ReactorReaction &held) { return held.reactor == reactor; });
        if (reaction->off) {
            // Taking back an emoji the reactor has since replaced changes nothing: after A, then
            // B, an "off" for A leaves B.
            if (current != target.byReactor.end() && current->emoji == reaction->emoji)
                target.byReactor.erase(current);
            continue;
        }
        const ReactorReaction now{reactor, message.time, reaction->emoji};
        if (current != target.byReactor.end())
            *current = now;
        else
            target.byReactor.append(now);
        // An emoji stays in this order after its last reactor leaves, so if it is used again it
        // returns to its first place.
        if (!target.emojiOrder.contains(reaction->emoji))
            target.emojiOrder.append(reaction->emoji);
    }

    QHash<qint64, MessageReactions> result;
    for (auto it = byTarget.cbegin(); it != byTarget.cend(); ++it) {
        if (it->byReactor.isEmpty())
            continue;
        MessageReactions reactions{{}, it->byReactor};
        for (const QString &emoji : it->emojiOrder) {
            EmojiReactors users{emoji, {}};
            for (const ReactorReaction &held : it->byReactor) {
                if (held.emoji == emoji)
                    users.reactors.append(held.reactor);
            }
            if (!users.reactors.isEmpty())
                reactions.byEmoji.append(std::move(users));
        }
        result.insert(it.key(), std::move(reactions));
    }
    return result;
}

Message withEdit(const Message &message, const EditState &edit)
{
    Message edited = message;
    edited.payload = MessagePayload{};
    edited.payload.text = edit.text;
    edited.payload.formats = edit.formats;
    edited.payload.mentions = edit.mentions;
    edited.payload.files = message.payload.files;
    edited.payload.replyTo = message.payload.replyTo;
    return edited;
}

std::optional<Message> mergeLogEntries(const QList<LogEntryView> &entries,
                                       const QList<Message> &pending, const AuthorKeyOf &authorOf)
{
    QList<LogEntryView> newestFirst = mergeBySeq(entries);
    std::stable_sort(
        newestFirst.begin(), newestFirst.end(),
        [](const LogEntryView &a, const LogEntryView &b) { return a.seq() > b.seq(); });

    // Newest first; every one of them is newer than the plain message the walk ends on.
    QList<Message> newer;
    // Edits refer to a seq, so a plain message without one is returned as it is. Otherwise it goes
    // first and the newer messages follow, as editsBySeq needs targets before their edits.
    const auto latest = [&](const Message &plain) {
        if (plain.seq == 0)
            return plain;
        QList<Message> oldestFirst{plain};
        for (auto it = newer.crbegin(); it != newer.crend(); ++it)
            oldestFirst.append(*it);
        const auto edits = editsBySeq(oldestFirst, authorOf);
        const auto edit = edits.constFind(plain.seq);
        return edit == edits.cend() ? plain : withEdit(plain, *edit);
    };

    // Pending messages count as newer than every stored entry and are listed oldest first, so they
    // are walked from the end before the entries.
    for (auto it = pending.crbegin(); it != pending.crend(); ++it) {
        if (it->isPlain())
            return latest(*it);
        newer.append(*it);
    }
    for (const LogEntryView &entry : newestFirst) {
        Message message = Message::fromLogEntry(entry);
        if (message.isPlain())
            return latest(message);
        newer.append(std::move(message));
    }
    return std::nullopt;
}

// A seq with no message in the list counts as plain: for 1, 2 and 3, with 2 a service message and
// 3 not listed, the result is 1 and 3.
QList<qint64> plainSeqsAmong(const QList<qint64> &seqs, const QList<Message> &messages)
{
    QSet<qint64> serviceSeqs;
    for (const Message &message : messages) {
        if (!message.isPlain())
            serviceSeqs.insert(message.seq);
    }
    QList<qint64> plain;
    for (const qint64 seq : seqs) {
        if (!serviceSeqs.contains(seq))
            plain.append(seq);
    }
    return plain;
}

} // namespace kiveta
