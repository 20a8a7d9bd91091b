/*
 * Turns each draft operation into one read, edit and write cycle over an account's stored drafts.
 * Changes are passed as edit functions to one shared path, which opens the sealed value, falls
 * back to the plain one, applies the edit and writes back if something differs. Reads of the whole
 * store take the same chain, and the readers of a single draft are built on them. Queued steps
 * hold the shared state and not the store, so they don't depend on the store object staying alive.
 */
#include "app/chats/drafts/draft_store.h"

#include "app/chats/islands/unreadable_value.h"
#include "app/core/chained_result.h"
#include "app/core/crash_log.h"
#include "app/core/preference_chain.h"

namespace kiveta {

using Json = nlohmann::ordered_json;

struct DraftStore::State
{
    Preferences *preferences;
    SealedPreference sealed;
    // The plain form of older versions, moved into the sealed one on first read.
    QString plainKey;
};

namespace {

// Takes the failure as an exception_ptr because co_await is not allowed inside a catch block:
// callers store the exception there and record it after the handler has ended.
QCoro::Task<void> recordFailure(std::exception_ptr failure)
{
    const CrashLog log;
    co_await log.recordError(std::move(failure), CrashSource::optional);
}

// The plain value of the older form, or none when it is absent or not a readable drafts object.
std::optional<ChatDrafts> plainDrafts(Preferences &preferences, const QString &key)
{
    try {
        const std::optional<QString> text = preferences.getString(key);
        if (!text)
            return std::nullopt;
        // With exceptions switched off, malformed text gives a discarded value instead of a throw,
        // so it needs its own check before parsing goes on.
        const Json value = Json::parse(text->toStdString(), nullptr, false);
        if (value.is_discarded())
            return std::nullopt;
        return parseDrafts(value);
    } catch (const FormatException &) {
        return std::nullopt;
    }
}

// Returns false when the value could not be replaced, after recording the failure. The move from
// the plain form relies on this result to decide whether the old value may go.
QCoro::Task<bool> writeDrafts(const SealedPreference &sealed, ChatDrafts drafts)
{
    std::exception_ptr failure;
    try {
        std::optional<nlohmann::ordered_json> kept;
        // Empty drafts leave this unset, so an empty map removes the preference instead of sealing
        // an empty object.
        if (!drafts.isEmpty())
            kept = draftsToJson(drafts);
        co_await sealed.replace(std::move(kept));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await recordFailure(std::move(failure));
        co_return false;
    }
    co_return true;
}

} // namespace

// Must run inside a step of the preference's chain, as its callers do: it can write while moving
// the plain form, and would otherwise race with a queued change.
QCoro::Task<DraftStore::Stored> DraftStore::readStored(std::shared_ptr<State> state)
{
    std::optional<Json> value;
    std::exception_ptr failure;
    try {
        value = co_await state->sealed.read();
        // Parsing stays inside the try, so a value that opens but does not hold drafts is
        // unreadable in the same way as one that does not open.
        if (value)
            co_return Stored{parseDrafts(*value), true};
    } catch (...) {
        failure = std::current_exception();
    }
    // Returning here, before the plain form is looked at, matters: going on could write old plain
    // drafts over a sealed value that may open again.
    if (failure) {
        reportUnreadableOnce(state->sealed.key(), QStringLiteral("Черновики"));
        co_return Stored{{}, false};
    }
    std::optional<ChatDrafts> plain = plainDrafts(*state->preferences, state->plainKey);
    // Nothing stored at all is a readable, empty result, so a first change may write.
    if (!plain)
        co_return Stored{};
    // The older form goes only once the sealed one holds its drafts.
    const bool written = co_await writeDrafts(state->sealed, *plain);
    if (written) {
        try {
            co_await state->preferences->remove(state->plainKey);
        } catch (const std::exception &) {
            // Left for the next read, which finds the sealed form first.
        }
    }
    // Readable even when the move failed, since the drafts did come from the plain form. That form
    // is then still in place and the next read tries the move again.
    co_return Stored{std::move(*plain), true};
}

// For the account "u1" the sealed value is under "chat_drafts_v2_u1" and the plain one under
// "chat_drafts_u1".
DraftStore::DraftStore(Preferences &preferences, const QString &accountId, SecureStorage storage)
    : m_state(std::make_shared<State>(State{
          &preferences,
          SealedPreference(
              preferences, QStringLiteral("chat_drafts_v2_") + accountId,
              LocalRecordKey(SecureKeySlot(accountId, QString(kSlotName), std::move(storage)))),
          QStringLiteral("chat_drafts_") + accountId}))
{}

const QString &DraftStore::key() const
{
    return m_state->sealed.key();
}

QCoro::Task<void> DraftStore::change(Edit edit)
{
    std::shared_ptr<State> state = m_state;
    WriteChain::Job job = [state, edit]() -> QCoro::Task<void> {
        Stored stored = co_await readStored(state);
        if (!stored.readable)
            co_return;
        // The copy lets an edit that changes nothing, such as forgetting a chat without a draft,
        // end without sealing and writing the value again.
        ChatDrafts before = stored.drafts;
        edit(stored.drafts);
        if (stored.drafts != before)
            co_await writeDrafts(state->sealed, std::move(stored.drafts));
    };
    return preferenceChain(key()).run(std::move(job));
}

QCoro::Task<void> DraftStore::saveDraft(QString chatId, ChatDraft draft)
{
    Edit edit = [chatId, draft](ChatDrafts &drafts) {
        ViewDrafts views;
        // The views are taken out before the chat is removed below, because the found pointer
        // refers into the map being edited.
        if (const ChatDraft *stored = drafts.find(chatId))
            views = stored->byView();
        views.insert(draft.viewKey(), draft.withoutOtherViews());
        const std::optional<ChatDraft> primary = primaryDraftOf(draft, views);
        // A saved chat moves to the end.
        drafts.remove(chatId);
        // With no primary draft left in any view, the chat simply stays removed.
        if (primary)
            drafts.insert(chatId, *primary);
    };
    return change(std::move(edit));
}

// Goes through saveDraft, so a chat that still has drafts in other views moves to the end here
// too.
QCoro::Task<void> DraftStore::emptyDraftForView(QString chatId, std::optional<QString> view)
{
    ChatDraft empty;
    empty.view = std::move(view);
    return saveDraft(std::move(chatId), std::move(empty));
}

QCoro::Task<void> DraftStore::prune(QStringList listedChatIds, QStringList knownChatIds)
{
    Edit edit = [listedChatIds, knownChatIds](ChatDrafts &drafts) {
        drafts.removeIf([&](const ChatDrafts::Entry &entry) {
            return knownChatIds.contains(entry.first) && !listedChatIds.contains(entry.first);
        });
    };
    return change(std::move(edit));
}

QCoro::Task<void> DraftStore::forgetChat(QString chatId)
{
    Edit edit = [chatId](ChatDrafts &drafts) { drafts.remove(chatId); };
    return change(std::move(edit));
}

// Even a full replacement reads first: an unreadable value stops it, and an equal map causes no
// write.
QCoro::Task<void> DraftStore::replaceAll(ChatDrafts replacement)
{
    Edit edit = [replacement](ChatDrafts &drafts) { drafts = replacement; };
    return change(std::move(edit));
}

QCoro::Task<ChatDrafts> DraftStore::load()
{
    std::shared_ptr<State> state = m_state;
    std::function<QCoro::Task<ChatDrafts>()> read = [state]() -> QCoro::Task<ChatDrafts> {
        Stored stored = co_await readStored(state);
        co_return std::move(stored.drafts);
    };
    return runChained(preferenceChain(key()), std::move(read));
}

QCoro::Task<std::optional<ChatDrafts>> DraftStore::read()
{
    std::shared_ptr<State> state = m_state;
    std::function<QCoro::Task<std::optional<ChatDrafts>>()> read =
        [state]() -> QCoro::Task<std::optional<ChatDrafts>> {
        Stored stored = co_await readStored(state);
        if (!stored.readable)
            co_return std::nullopt;
        co_return std::optional<ChatDrafts>(std::move(stored.drafts));
    };
    return runChained(preferenceChain(key()), std::move(read));
}

QCoro::Task<std::optional<ChatDraft>> DraftStore::readDraft(QString chatId)
{
    const ChatDrafts drafts = co_await load();
    const ChatDraft *draft = drafts.find(chatId);
    if (!draft)
        co_return std::nullopt;
    co_return draft->withoutOtherViews();
}

QCoro::Task<std::optional<ChatDraft>> DraftStore::readViewDraft(QString chatId,
                                                                std::optional<QString> view)
{
    const ChatDrafts drafts = co_await load();
    const ChatDraft *draft = drafts.find(chatId);
    if (!draft)
        co_return std::nullopt;
    // The primary draft and the others are searched alike, so a view's draft is found whichever of
    // them is primary.
    const ViewDrafts views = draft->byView();
    const ChatDraft *inView = views.find(viewKeyOf(view));
    if (!inView)
        co_return std::nullopt;
    co_return *inView;
}

} // namespace kiveta
