/*
 * Builds a chat's topic list by replaying topic operations and snapshots, then uses it to place
 * messages in topics and count activity. Each topic field has its own register, so writes from
 * different operations settle field by field; applyOps offers the writes and turns the final
 * registers into records and order maps. fromMessages and withImplicitTopics feed it from
 * messages, and summaries takes each message's topic from topicIdsFor.
 */
#include "app/chats/topics_state.h"

#include "app/model/message.h"
#include "app/model/topic_op_entry.h"

#include <algorithm>
#include <limits>

namespace kiveta {

namespace {

using Json = nlohmann::ordered_json;

// The winning write of one field so far, with what is needed to rank the next one. Until an offer
// is accepted the value is a mere default, and set tells that apart from a write of the same
// value.
template<typename T>
struct Register
{
    bool set = false;
    T value{};
    qint64 order = 0;
    bool direct = false; // written by an operation, not taken from a snapshot
    bool confirmed = false;

    void offer(T newValue, qint64 newOrder, bool newConfirmed, bool newDirect)
    {
        // The kind is compared before the order, and an equal order loses. An operation at 5
        // replaces a snapshot value at 20, while a second operation write at 5 leaves the first in
        // place.
        if (set && !(newDirect == direct ? order < newOrder : newDirect))
            return;
        set = true;
        value = std::move(newValue);
        order = newOrder;
        direct = newDirect;
        confirmed = newConfirmed;
    }
};

struct Registers
{
    Register<QString> title{};
    Register<std::optional<QString>> emoji{};
    Register<bool> closed{};
    Register<bool> hidden{};
};

// Orders in a received snapshot are kept as they were read; only an integer counts as one.
std::optional<qint64> orderOf(const std::optional<Json> &value)
{
    if (!value || !value->is_number_integer())
        return std::nullopt;
    // A value above the qint64 maximum would turn negative in the conversion and rank below real
    // orders.
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return value->get<qint64>();
}

// Ranks a snapshot value by the first order it finds: the one in v, then the one in o, then the
// carrier's. A title with 7 in v, carried at 9, competes as an operation's write at 7; with
// neither given it competes as a snapshot value at 9.
template<typename T>
void applySnapshotField(Register<T> &reg, const char *name, T value,
                        const TopicSnapshotEntry &entry, std::optional<Json> TopicViewState::*field,
                        const TopicOpEntry &carrier)
{
    // The sender never had this field written, so the record holds a default that must not be
    // offered as a value.
    if (entry.u.contains(QLatin1String(name)))
        return;
    if (const auto direct = orderOf(entry.v.*field)) {
        reg.offer(std::move(value), *direct, true, true);
    } else if (const auto fromSnapshot = orderOf(entry.o.*field)) {
        reg.offer(std::move(value), *fromSnapshot, true, false);
    } else {
        // Only here does the carrier's confirmed flag matter; an order stated in the snapshot
        // counts as confirmed even when the carrier is pending.
        reg.offer(std::move(value), carrier.order, carrier.confirmed, false);
    }
}

void applySnapshotEntry(Registers &regs, const TopicSnapshotEntry &entry,
                        const TopicOpEntry &carrier)
{
    const TopicRecord &topic = entry.topic;
    applySnapshotField(regs.title, "title", topic.title, entry, &TopicViewState::title, carrier);
    applySnapshotField(regs.emoji, "emoji", topic.emoji, entry, &TopicViewState::emoji, carrier);
    applySnapshotField(regs.closed, "closed", topic.closed, entry, &TopicViewState::closed,
                       carrier);
    applySnapshotField(regs.hidden, "hidden", topic.hidden, entry, &TopicViewState::hidden,
                       carrier);
}

void applyOperation(Registers &regs, const TopicOpEntry &entry)
{
    const TopicOp &op = entry.op;
    const auto write = [&entry](auto &reg, auto value) {
        reg.offer(std::move(value), entry.order, entry.confirmed, true);
    };
    switch (op.action) {
    case TopicAction::create:
        // Creation writes all four fields, so none stays unset even without a title. Each write
        // still has to pass offer, so a create at 10 cannot undo an edit at 12.
        write(regs.title, op.title.value_or(QString()));
        write(regs.emoji, op.emoji && !op.emoji->isEmpty() ? op.emoji : std::optional<QString>());
        write(regs.closed, false);
        write(regs.hidden, false);
        break;
    case TopicAction::edit:
        if (op.title)
            write(regs.title, *op.title);
        // An absent emoji means no change; an empty one means removal and is stored as none.
        if (op.emoji)
            write(regs.emoji, op.emoji->isEmpty() ? std::optional<QString>() : op.emoji);
        break;
    case TopicAction::close:
        write(regs.closed, true);
        break;
    case TopicAction::reopen:
        write(regs.closed, false);
        break;
    case TopicAction::hide:
        write(regs.hidden, true);
        break;
    case TopicAction::unhide:
        write(regs.hidden, false);
        break;
    case TopicAction::sync:
    case TopicAction::ask:
        break;
    }
}

// Puts a field's name in unset or its order in one of the two order maps. A value that is set but
// unconfirmed goes into none of them, so a pending write is neither given an order nor taken for a
// missing one.
template<typename T>
void noteOrder(const Register<T> &reg, const char *name, std::optional<Json> TopicViewState::*field,
               TopicViewState &direct, TopicViewState &fromSnapshot, QSet<QString> &unset)
{
    if (!reg.set) {
        unset.insert(QLatin1String(name));
    } else if (reg.confirmed) {
        (reg.direct ? direct : fromSnapshot).*field = Json(reg.order);
    }
}

} // namespace

TopicsState TopicsState::applyOps(QList<TopicOpEntry> entries)
{
    // Sorting settles which topic is seen first. Its stability lets the earlier list entry win
    // when two writes of one kind share an order, since offer needs a higher one.
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const TopicOpEntry &a, const TopicOpEntry &b) { return a.order < b.order; });
    QList<QString> ids;
    QHash<QString, Registers> regs;
    // Notes each id on first use because a QHash keeps no insertion order. Callers use the
    // reference at once, as a later insertion may move the registers.
    const auto registersOf = [&](const QString &id) -> Registers & {
        if (!regs.contains(id))
            ids.append(id);
        return regs[id];
    };
    for (const TopicOpEntry &entry : entries) {
        for (const TopicSnapshotEntry &snapshot : entry.op.snapshot) {
            if (!snapshot.topic.id.isEmpty())
                applySnapshotEntry(registersOf(snapshot.topic.id), snapshot, entry);
        }
        if (entry.op.namesTopic())
            applyOperation(registersOf(entry.op.id), entry);
    }

    TopicsState state;
    for (const QString &id : ids) {
        const Registers &r = regs[id];
        state.topics.append(
            TopicRecord{id, r.title.value, r.emoji.value, r.closed.value, r.hidden.value});
        TopicViewState direct;
        TopicViewState fromSnapshot;
        QSet<QString> unset;
        noteOrder(r.title, "title", &TopicViewState::title, direct, fromSnapshot, unset);
        noteOrder(r.emoji, "emoji", &TopicViewState::emoji, direct, fromSnapshot, unset);
        noteOrder(r.closed, "closed", &TopicViewState::closed, direct, fromSnapshot, unset);
        noteOrder(r.hidden, "hidden", &TopicViewState::hidden, direct, fromSnapshot, unset);
        if (!direct.isEmpty())
            state.directOrders.insert(id, direct);
        if (!fromSnapshot.isEmpty())
            state.snapshotOrders.insert(id, fromSnapshot);
        if (!unset.isEmpty())
            state.unsetFields.insert(id, unset);
    }
    return state;
}

TopicsState TopicsState::fromMessages(const QList<Message> &messages)
{
    QList<TopicOpEntry> entries;
    for (const TopicOpMessage &op : topicOpEntries(messages))
        entries.append(op.entry);
    return applyOps(std::move(entries));
}

TopicsState TopicsState::withImplicitTopics(const QList<Message> &messages)
{
    TopicsState state = fromMessages(messages);
    QSet<QString> known;
    for (const TopicRecord &topic : state.topics)
        known.insert(topic.id);
    QList<TopicRecord> implied;
    QHash<QString, qsizetype> impliedAt;
    for (const Message &message : messages) {
        const MessagePayload &payload = message.payload;
        // Without a hint there is no title to build a record from. Ids already listed by applyOps
        // are skipped, hidden ones included, so a hint cannot bring a hidden topic back.
        if (!payload.topic || payload.topic->isEmpty() || !payload.topicHint ||
            known.contains(*payload.topic))
            continue;
        const TopicRecord topic{*payload.topic, payload.topicHint->title, payload.topicHint->emoji};
        if (const auto at = impliedAt.constFind(topic.id); at != impliedAt.constEnd()) {
            implied[*at] = topic;
        } else {
            impliedAt.insert(topic.id, implied.size());
            implied.append(topic);
        }
    }
    if (implied.isEmpty())
        return state;
    // Implied topics get no entry in the order maps or in unsetFields, as no register stands
    // behind them.
    state.topics = implied + state.topics;
    return state;
}

QStringList TopicsState::topicIdsFor(const QList<Message> &messages) const
{
    QSet<QString> shown;
    for (const TopicRecord &topic : topics) {
        if (!topic.hidden)
            shown.insert(topic.id);
    }
    QHash<qint64, QString> topicOfSeq;
    QStringList ids;
    ids.reserve(messages.size());
    for (const Message &message : messages) {
        const MessagePayload &payload = message.payload;
        QString id = payload.topic && shown.contains(*payload.topic) ? *payload.topic : QString();
        // A message naming a hidden or unknown topic stays in the general one even when it is a
        // reply. The resolved id is what gets stored, so a chain stays together: with 6 in A, 8
        // replying to 6 and 9 replying to 8 both give A.
        if (!payload.topic && payload.replyTo) {
            if (const auto replied = topicOfSeq.constFind(*payload.replyTo);
                replied != topicOfSeq.constEnd())
                id = *replied;
        }
        // Messages with seq 0 share that number, so it cannot identify the target of a reply.
        if (message.seq != 0)
            topicOfSeq.insert(message.seq, id);
        ids.append(std::move(id));
    }
    return ids;
}

TopicRecord generalTopic()
{
    return TopicRecord{QString(), QStringLiteral("Общее")};
}

std::optional<TopicRecord> TopicsState::topicById(const std::optional<QString> &id) const
{
    if (!id || id->isEmpty())
        return std::nullopt;
    for (const TopicRecord &topic : topics) {
        if (topic.id == *id)
            return topic;
    }
    return std::nullopt;
}

QList<TopicRecord> TopicsState::visibleTopics() const
{
    QList<TopicRecord> visible;
    for (const TopicRecord &topic : topics) {
        if (!topic.hidden)
            visible.append(topic);
    }
    return visible;
}

QList<TopicWithCounts> TopicsState::summaries(const QList<Message> &messages,
                                              const QMap<QString, qint64> &cursors) const
{
    const QStringList ids = topicIdsFor(messages);
    const QList<qint64> orders = orderNumbersOf(messages);
    const qint64 allTopics = cursors.value(QStringLiteral("*"), 0);
    QHash<QString, qint64> last;
    QHash<QString, int> unread;
    const auto touch = [&last](const QString &id, qint64 order) {
        // A first touch starts from 0, and the maximum is kept because orders need not rise along
        // the list.
        qint64 &latest = last[id];
        latest = std::max(latest, order);
    };
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const Message &message = messages[i];
        const qint64 order = orders[i];
        if (message.isPlain()) {
            touch(ids[i], order);
            if (!message.own && order > std::max(cursors.value(ids[i], 0), allTopics))
                ++unread[ids[i]];
        } else if (message.payload.topicOp && message.payload.topicOp->namesTopic()) {
            touch(message.payload.topicOp->id, order);
        }
    }
    QList<TopicWithCounts> rows;
    for (const TopicRecord &topic : visibleTopics())
        rows.append({topic, last.value(topic.id, 0), unread.value(topic.id, 0)});
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        if (a.topic.closed != b.topic.closed)
            return !a.topic.closed;
        return a.lastOrder > b.lastOrder;
    });
    // Added after the sort, so its activity cannot move it from the top.
    rows.prepend({generalTopic(), last.value(QString(), 0), unread.value(QString(), 0)});
    return rows;
}

} // namespace kiveta
