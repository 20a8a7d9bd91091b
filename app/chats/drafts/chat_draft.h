#pragma once
// The unsent composer text of one chat, per view of the chat: the draft typed last is the
// primary one and carries the drafts of the other views beside it. The JSON form is the one the
// drafts store and the synced layout keep.

#include "app/chats/islands/ordered_map.h"
#include "app/model/format_span.h"
#include "app/model/mention_span.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta {

struct ChatDraft;
// View key to draft, in stored order.
using ViewDrafts = OrderedMap<ChatDraft>;
// Chat id to draft, in stored order.
using ChatDrafts = OrderedMap<ChatDraft>;

struct ChatDraft
{
    QString text{};
    QList<FormatSpan> formats{};
    QList<MentionSpan> mentions{};
    std::optional<qint64> replyTo{};
    // A topic id, the empty text for the general topic; none for the view of all messages.
    std::optional<QString> view{};
    // Drafts of the other views; never with others of their own, never blank, each under its
    // own view key.
    ViewDrafts others{};

    static constexpr QLatin1StringView kAllMessagesKey{"*"};

    // Only white space: the spans, reply target and view do not count.
    bool isBlank() const;
    QString viewKey() const { return view.value_or(QString(kAllMessagesKey)); }
    ChatDraft withoutOtherViews() const;
    // The others, then this draft under its own view key.
    ViewDrafts byView() const;

    bool operator==(const ChatDraft &) const = default;
};

// The view key of a view: the view itself, "*" for none.
QString viewKeyOf(const std::optional<QString> &view);

// The saved draft when it has text, else the first non-blank draft of the views; the others
// ride along with it. None when every draft is blank.
std::optional<ChatDraft> primaryDraftOf(const ChatDraft &saved, const ViewDrafts &views);

nlohmann::ordered_json draftToJson(const ChatDraft &draft);
// None for a value that is not an object with a text "text". Spans of an unknown style and
// elements that are not objects are dropped; one level of others survives. A value of a wrong
// type where a number or a text belongs throws FormatException.
std::optional<ChatDraft> draftFromJson(const nlohmann::ordered_json &value);
// Keeps the non-blank drafts of a chat-id object in stored order; anything else is no drafts.
// Throws FormatException like draftFromJson.
ChatDrafts parseDrafts(const nlohmann::ordered_json &value);
nlohmann::ordered_json draftsToJson(const ChatDrafts &drafts);

} // namespace kiveta
