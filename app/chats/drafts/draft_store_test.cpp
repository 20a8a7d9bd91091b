/*
 * Runs the draft store against a preferences file in a temporary folder and a fresh secure
 * storage. Stores made by the fixture share both, so a second store sees just what the first one
 * persisted. The tests read results back through the store and also look at the raw preference,
 * opened with a key built the same way as the store's own. They cover drafts per view, pruning and
 * replacing, the move from the plain form, and values that cannot be opened.
 */
#include "app/chats/drafts/draft_store.h"

#include "app/bridge/native_core_test_support.h"
#include "app/core/key_store_test_support.h"
#include "app/crypto/local_record_key.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;
using kiveta::testing::runTask;
using Json = nlohmann::ordered_json;

// An unset view means the draft belongs to no particular view; such a draft appears under "*" when
// it is stored among the others.
ChatDraft draftIn(std::optional<QString> view, QString text)
{
    ChatDraft draft;
    draft.text = std::move(text);
    draft.view = std::move(view);
    return draft;
}

class DraftStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { kiveta::testing::startNativeCoreOnce(); }

    // Gives a new store on each call, so reading through it shows what was written and not what an
    // object remembers.
    DraftStore store() { return DraftStore(m_preferences, u"u1"_s, m_storage); }
    // Uses the store's account id and slot name; with either one different, the stored value would
    // not open here.
    LocalRecordKey recordKey() const
    {
        return LocalRecordKey(SecureKeySlot(u"u1"_s, u"chat_drafts"_s, m_storage));
    }
    // The stored drafts as this account's key opens them.
    Json storedJson()
    {
        const auto text = m_preferences.getString(u"chat_drafts_v2_u1"_s);
        // An absent preference gives a null Json instead of a failed read.
        return text ? runTask(recordKey().openJson(*text)) : Json();
    }

    // Declared before the preferences, whose file path is taken from it during initialization.
    kiveta::testing::TempAppFolders m_folders;
    const SecureStorage m_storage = kiveta::testing::freshSecureStorage();
    Preferences m_preferences{QDir(m_folders.supportFolder()).filePath(u"p.json"_s)};
};

// Taking the store by value keeps it in the coroutine frame until all three tasks are done.
QCoro::Task<std::optional<ChatDraft>> saveTwiceThenRead(DraftStore drafts)
{
    // Issued together: each step must see the one before it.
    auto first = drafts.saveDraft(u"c1"_s, draftIn(u"a"_s, u"в теме"_s));
    auto second = drafts.saveDraft(u"c1"_s, draftIn(std::nullopt, u"во всех"_s));
    // Queued before either save is awaited, so it must wait its turn in the chain and return the
    // second draft as primary.
    auto read = drafts.readDraft(u"c1"_s);
    co_await std::move(first);
    co_await std::move(second);
    std::optional<ChatDraft> primary = co_await std::move(read);
    co_return primary;
}

TEST_F(DraftStoreTest, ViewsOfAChatKeepTheirDraftsAndTheLastTypedIsPrimary)
{
    DraftStore drafts = store();
    runTask(drafts.saveDraft(u"c1"_s, draftIn(u"A"_s, u"про А"_s)));
    runTask(drafts.saveDraft(u"c1"_s, draftIn(std::nullopt, u"общий"_s)));
    // Replaces the first text of view A and makes A primary until B is saved below.
    runTask(drafts.saveDraft(u"c1"_s, draftIn(u"A"_s, u"про А снова"_s)));
    runTask(drafts.saveDraft(u"c2"_s, draftIn(std::nullopt, u"другой чат"_s)));
    // This save puts c1 behind c2 and makes B primary, with the draft of no view and that of A
    // kept under "others". The comparison below is made on dumped text, so the order of keys
    // counts as well.
    runTask(drafts.saveDraft(u"c1"_s, draftIn(u"B"_s, u"про Б"_s)));

    // Sealed: the text is not in the preferences file.
    EXPECT_FALSE(m_preferences.getString(u"chat_drafts_v2_u1"_s)->contains(u"про"_s));
    // A saved chat moves to the end; the others keep their stored order.
    EXPECT_EQ(storedJson().dump(), Json::parse(R"({"c2": {"text": "другой чат"},
                             "c1": {"text": "про Б", "view": "B", "others": {
                               "*": {"text": "общий"},
                               "A": {"text": "про А снова", "view": "A"}}}})")
                                       .dump());

    // Blank for B: the first remaining view becomes primary; blank for the rest: the chat goes.
    runTask(drafts.emptyDraftForView(u"c1"_s, u"B"_s));
    EXPECT_EQ(runTask(drafts.readDraft(u"c1"_s)), draftIn(std::nullopt, u"общий"_s));
    EXPECT_EQ(runTask(drafts.readViewDraft(u"c1"_s, u"A"_s)), draftIn(u"A"_s, u"про А снова"_s));
    EXPECT_EQ(runTask(drafts.readViewDraft(u"c1"_s, u"B"_s)), std::nullopt);
    // Text of spaces and line breaks alone counts as blank, so this removes A's draft. The draft
    // of no view is then the last one, and emptying it removes the chat.
    runTask(drafts.saveDraft(u"c1"_s, draftIn(u"A"_s, u" \n "_s)));
    runTask(drafts.emptyDraftForView(u"c1"_s, std::nullopt));
    EXPECT_EQ(runTask(drafts.readDraft(u"c1"_s)), std::nullopt);

    // c2 is the only chat left, so forgetting it empties the map.
    runTask(drafts.forgetChat(u"c2"_s));
    EXPECT_FALSE(m_preferences.getString(u"chat_drafts_v2_u1"_s))
        << "no drafts left removes the preference";

    EXPECT_EQ(runTask(saveTwiceThenRead(store())), draftIn(std::nullopt, u"во всех"_s));
    // The draft of view "a" survives the second save. Had both saves started from the same stored
    // value, the later write would have lost it.
    EXPECT_EQ(runTask(store().readViewDraft(u"c1"_s, u"a"_s)), draftIn(u"a"_s, u"в теме"_s));
}

TEST_F(DraftStoreTest, PruneDropsOnlyKnownUnlistedChatsAndReplaceAllWritesTheGivenMap)
{
    DraftStore drafts = store();
    // Each draft's text is its chat's id, so a mix-up between chats would show in the comparison.
    for (const QString &chat : {u"c1"_s, u"c2"_s, u"c3"_s, u"new"_s})
        runTask(drafts.saveDraft(chat, draftIn(std::nullopt, chat)));
    // "new" is not known here yet: its draft came from another device and stays.
    runTask(drafts.prune({u"c3"_s, u"c1"_s, u"gone"_s}, {u"c1"_s, u"c2"_s, u"c3"_s, u"gone"_s}));
    // c2 alone is both known and unlisted, so it alone goes. "gone" is listed but has no draft,
    // and adds nothing.
    ChatDrafts expected;
    expected.insert(u"c1"_s, draftIn(std::nullopt, u"c1"_s));
    expected.insert(u"c3"_s, draftIn(std::nullopt, u"c3"_s));
    expected.insert(u"new"_s, draftIn(std::nullopt, u"new"_s));
    EXPECT_EQ(runTask(drafts.load()), expected);
    EXPECT_EQ(runTask(drafts.read()), expected);

    // c9 is not in the stored map, so equality below also shows that c1, c3 and "new" were dropped
    // rather than merged.
    ChatDrafts synced;
    synced.insert(u"c9"_s, draftIn(u""_s, u"с другого устройства"_s));
    runTask(drafts.replaceAll(synced));
    EXPECT_EQ(runTask(store().load()), synced);
}

TEST_F(DraftStoreTest, TheOlderPlainFormMovesIntoTheSealedOneOnce)
{
    // Written straight to the preference, bypassing the store. The blank draft of c2 is not
    // expected back, while c1 must keep its text and its bold span of three characters.
    runTask(m_preferences.setString(
        u"chat_drafts_u1"_s,
        uR"({"c1": {"text": "старый", "formats": [{"at": 0, "len": 3, "style": "bold"}]},
             "c2": {"text": "  "}})"_s));
    ChatDraft old = draftIn(std::nullopt, u"старый"_s);
    old.formats = {FormatSpan{0, 3, FormatStyle::bold}};
    ChatDrafts expected;
    expected.insert(u"c1"_s, old);

    EXPECT_EQ(runTask(store().load()), expected);
    // The plain value may be gone only because the sealed one, checked next, holds the same
    // drafts.
    EXPECT_FALSE(m_preferences.getString(u"chat_drafts_u1"_s));
    EXPECT_EQ(storedJson(), draftsToJson(expected));
}

TEST_F(DraftStoreTest, AValueThatDoesNotOpenIsKeptAndNeverWrittenOver)
{
    DraftStore drafts = store();
    runTask(drafts.saveDraft(u"c1"_s, draftIn(std::nullopt, u"важное"_s)));
    // The raw sealed text is kept to show later that the stored value has not changed at all.
    const QString sealed = *m_preferences.getString(u"chat_drafts_v2_u1"_s);
    // Read before the slot is emptied, so that the same key can be put back further down.
    const QByteArray key = runTask(recordKey().localRecordKey());

    // The drafts key is replaced (another key is in the slot): the value no longer opens.
    runTask(SecureKeySlot(u"u1"_s, u"chat_drafts"_s, m_storage).remove());
    DraftStore afterKeyLoss = store();
    // The two readers differ here: load gives empty drafts, while read gives none to say that a
    // value exists but cannot be read.
    EXPECT_TRUE(runTask(afterKeyLoss.load()).isEmpty());
    EXPECT_FALSE(runTask(afterKeyLoss.read()).has_value());
    runTask(afterKeyLoss.saveDraft(u"c2"_s, draftIn(std::nullopt, u"новое"_s)));
    // Were it let through, an empty replacement would remove the preference, so this is the
    // harshest change to try.
    runTask(afterKeyLoss.replaceAll({}));
    EXPECT_EQ(m_preferences.getString(u"chat_drafts_v2_u1"_s), sealed);

    // Once the old key is back, every draft is still there.
    runTask(SecureKeySlot(u"u1"_s, u"chat_drafts"_s, m_storage).write(key));
    EXPECT_EQ(runTask(store().readDraft(u"c1"_s)), draftIn(std::nullopt, u"важное"_s));

    // Not base64, or a value of another kind: the same.
    runTask(m_preferences.setString(u"chat_drafts_v2_u1"_s, u"*damaged*"_s));
    runTask(store().saveDraft(u"c3"_s, draftIn(std::nullopt, u"x"_s)));
    EXPECT_EQ(m_preferences.getString(u"chat_drafts_v2_u1"_s), u"*damaged*"_s);
    // An integer under the same key is a stored value too: treating it as absent would let a
    // change overwrite it.
    runTask(m_preferences.setInt(u"chat_drafts_v2_u1"_s, 7));
    runTask(store().forgetChat(u"c3"_s));
    EXPECT_EQ(m_preferences.getInt(u"chat_drafts_v2_u1"_s), 7);
}

} // namespace
} // namespace kiveta
