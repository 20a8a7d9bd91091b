/*
 * Turns composer drafts into JSON and back, and regroups them between a primary draft with others
 * beside it and a flat map by view. byView spreads a draft out into such a map, and primaryDraftOf
 * builds a primary draft from one. The functions for a whole map of chats go through those for a
 * single draft, so both share the same form and the same reading rules.
 */
#include "app/chats/drafts/chat_draft.h"

#include "app/model/json_reading.h"

namespace kiveta {

using Json = nlohmann::ordered_json;

bool ChatDraft::isBlank() const
{
    return text.trimmed().isEmpty();
}

ChatDraft ChatDraft::withoutOtherViews() const
{
    ChatDraft copy = *this;
    copy.others = {};
    return copy;
}

ViewDrafts ChatDraft::byView() const
{
    ViewDrafts views = others;
    // The inserted copy drops its others, which are already in the map, so this entry carries no
    // drafts of its own.
    views.insert(viewKey(), withoutOtherViews());
    return views;
}

QString viewKeyOf(const std::optional<QString> &view)
{
    return view.value_or(QString(ChatDraft::kAllMessagesKey));
}

std::optional<ChatDraft> primaryDraftOf(const ChatDraft &saved, const ViewDrafts &views)
{
    ViewDrafts rest = views;
    rest.removeIf([](const ViewDrafts::Entry &entry) { return entry.second.isBlank(); });
    if (rest.isEmpty())
        return std::nullopt;
    // A blank saved draft gives way to the first one left; otherwise the saved draft sheds its old
    // others, since the views replace them.
    ChatDraft primary = saved.isBlank() ? rest.begin()->second : saved.withoutOtherViews();
    // The primary must not also be among its own others. A saved "hi" for all messages with the
    // views {"*": "hi", "t": "yo"} becomes "hi" with the others {"t": "yo"}.
    rest.remove(primary.viewKey());
    primary.others = std::move(rest);
    return primary;
}

Json draftToJson(const ChatDraft &draft)
{
    Json object;
    object["text"] = draft.text.toStdString();
    if (!draft.formats.isEmpty()) {
        Json formats = Json::array();
        for (const FormatSpan &span : draft.formats)
            formats.push_back(formatSpanToJson(span));
        object["formats"] = std::move(formats);
    }
    if (!draft.mentions.isEmpty()) {
        Json mentions = Json::array();
        for (const MentionSpan &span : draft.mentions)
            mentions.push_back(mentionSpanToJson(span));
        object["mentions"] = std::move(mentions);
    }
    if (draft.replyTo)
        object["replyTo"] = *draft.replyTo;
    // An empty view is written as "", because leaving it out would turn the general topic into the
    // view of all messages.
    if (draft.view)
        object["view"] = draft.view->toStdString();
    if (!draft.others.isEmpty()) {
        Json others = Json::object();
        for (const auto &[key, other] : draft.others)
            others[key.toStdString()] = draftToJson(other);
        object["others"] = std::move(others);
    }
    return object;
}

namespace {

// With nested set, the draft's own others are ignored, so the recursion goes one level deep
// however deeply the input is nested.
std::optional<ChatDraft> readDraft(const Json &value, bool nested)
{
    if (!value.is_object() || !value.contains("text") || !value["text"].is_string())
        return std::nullopt;
    ChatDraft draft;
    draft.text = json::stringOf(value["text"]);
    // A value that is no array is passed over, while a wrong type inside a span throws.
    if (const auto formats = value.find("formats"); formats != value.end() && formats->is_array()) {
        for (const Json &element : *formats) {
            if (!element.is_object())
                continue;
            if (auto span = formatSpanFromJson(element))
                draft.formats.append(*span);
        }
    }
    if (const auto mentions = value.find("mentions");
        mentions != value.end() && mentions->is_array()) {
        for (const Json &element : *mentions) {
            if (element.is_object())
                draft.mentions.append(mentionSpanFromJson(element));
        }
    }
    // A reply target or view of the wrong type throws, and through parseDrafts that ends the
    // reading of the whole map.
    draft.replyTo = json::optionalInteger(value, "replyTo");
    draft.view = json::optionalString(value, "view");
    if (const auto others = value.find("others");
        !nested && others != value.end() && others->is_object()) {
        for (const auto &[key, element] : others->items()) {
            const auto other = readDraft(element, true);
            if (other && !other->isBlank())
                draft.others.insert(QString::fromStdString(key), *other);
        }
    }
    return draft;
}

} // namespace

std::optional<ChatDraft> draftFromJson(const Json &value)
{
    return readDraft(value, false);
}

ChatDrafts parseDrafts(const Json &value)
{
    ChatDrafts drafts;
    if (!value.is_object())
        return drafts;
    for (const auto &[chatId, element] : value.items()) {
        const auto draft = draftFromJson(element);
        if (draft && !draft->isBlank())
            drafts.insert(QString::fromStdString(chatId), *draft);
    }
    return drafts;
}

Json draftsToJson(const ChatDrafts &drafts)
{
    // Starts as an object so that no drafts give {} and not null.
    Json object = Json::object();
    for (const auto &[chatId, draft] : drafts)
        object[chatId.toStdString()] = draftToJson(draft);
    return object;
}

} // namespace kiveta
