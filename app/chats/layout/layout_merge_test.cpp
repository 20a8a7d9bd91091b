// The three-way merge of islands and of pinned and muted chats, case by case: base, local and
// remote in, the merged layout, the new base and whether local changes still wait for upload.

#include "app/chats/layout/layout_merge.h"

#include <gtest/gtest.h>

using namespace kiveta;

namespace {

// The parser throws on malformed JSON, so a slip in a case's text fails the test instead of
// comparing as an empty layout.
IslandLayout islands(const char *json)
{
    return IslandLayout::fromJson(nlohmann::ordered_json::parse(json));
}

// Comparing dumps takes in everything `toJson` writes, the order of the islands included. Expected
// layouts go through `islands` and back as well, so spacing in the literals does not matter.
std::string text(const IslandLayout &layout)
{
    return layout.toJson().dump();
}

// One row of the table: three layouts in, and what the merge must give for them. A row without
// `newBase` or `keptAliases` relies on their defaults, which act differently: the first skips its
// check, the second still demands an empty result.
struct IslandCase
{
    const char *name;
    // Null and an empty layout are different inputs. Null also sets the first-sync argument, while
    // the row with the empty base runs as a later sync that had agreed on nothing.
    const char *base; // null: the first sync, without a base
    const char *local;
    const char *remote;
    const char *merged;
    bool pending;
    const char *newBase = nullptr; // checked when given
    // Maps a remote island id to the local id it was paired with.
    const char *keptAliases = "{}";
};

// The new base holds what both sides agree on, so a local change still waiting stays visible as a
// difference from it. In the chat row, base has c1 in a, local in b and remote in x: the merge
// gives b, but the new base keeps a, so the next merge still sees a move made here. The removed
// island likewise stays in the new base under its old title. `collapsed` is kept from the local
// side and does not make a row pending. In the last row r1 pairs with l1 by title, so the remote's
// c2 moves from r1 to l1.
const IslandCase kIslandCases[] = {
    {"a rename there and a move into the island here both hold",
     R"({"islands":[{"id":"a","title":"Работа"}],"chats":{}})",
     R"({"islands":[{"id":"a","title":"Работа"}],"chats":{"c1":"a"}})",
     R"({"islands":[{"id":"a","title":"Офис"}],"chats":{}})",
     R"({"islands":[{"id":"a","title":"Офис"}],"chats":{"c1":"a"}})", true,
     R"({"islands":[{"id":"a","title":"Офис"}],"chats":{}})"},
    {"nothing changed here: the remote wins, removals included",
     R"({"islands":[{"id":"a","title":"A"},{"id":"b","title":"B"}],"chats":{"c1":"a","c2":"b"}})",
     R"({"islands":[{"id":"a","title":"A"},{"id":"b","title":"B"}],"chats":{"c1":"a","c2":"b"}})",
     R"({"islands":[{"id":"b","title":"B2","emoji":"🌴"}],"chats":{"c2":"b"}})",
     R"({"islands":[{"id":"b","title":"B2","emoji":"🌴"}],"chats":{"c2":"b"}})", false,
     R"({"islands":[{"id":"b","title":"B2","emoji":"🌴"}],"chats":{"c2":"b"}})"},
    {"a chat moved to different islands on both sides keeps the local move",
     R"({"islands":[{"id":"a","title":"A"},{"id":"b","title":"B"}],"chats":{"c1":"a"}})",
     R"({"islands":[{"id":"a","title":"A"},{"id":"b","title":"B"}],"chats":{"c1":"b"}})",
     R"({"islands":[{"id":"a","title":"A"},{"id":"b","title":"B"}],"chats":{"c1":"x"}})",
     R"({"islands":[{"id":"a","title":"A"},{"id":"b","title":"B"}],"chats":{"c1":"b"}})", true,
     R"({"islands":[{"id":"a","title":"A"},{"id":"b","title":"B"}],"chats":{"c1":"a"}})"},
    {"an island removed here and renamed there stays removed",
     R"({"islands":[{"id":"a","title":"A"}],"chats":{}})", R"({"islands":[],"chats":{}})",
     R"({"islands":[{"id":"a","title":"A2"}],"chats":{}})", R"({"islands":[],"chats":{}})", true,
     R"({"islands":[{"id":"a","title":"A"}],"chats":{}})"},
    {"a title changed on both sides keeps the local one",
     R"({"islands":[{"id":"a","title":"A"}],"chats":{}})",
     R"({"islands":[{"id":"a","title":"Здесь"}],"chats":{}})",
     R"({"islands":[{"id":"a","title":"Там"}],"chats":{}})",
     R"({"islands":[{"id":"a","title":"Здесь"}],"chats":{}})", true},
    {"the same change on both sides is agreed, not pending",
     R"({"islands":[{"id":"a","title":"A"}],"chats":{}})",
     R"({"islands":[{"id":"a","title":"A2","collapsed":true}],"chats":{"c1":"a"}})",
     R"({"islands":[{"id":"a","title":"A2"}],"chats":{"c1":"a"}})",
     R"({"islands":[{"id":"a","title":"A2","collapsed":true}],"chats":{"c1":"a"}})", false,
     R"({"islands":[{"id":"a","title":"A2","collapsed":true}],"chats":{"c1":"a"}})"},
    {"remote order first, then islands only this device has", R"({"islands":[],"chats":{}})",
     R"({"islands":[{"id":"l","title":"L"},{"id":"b","title":"B"}],"chats":{}})",
     R"({"islands":[{"id":"b","title":"B"},{"id":"r","title":"R"}],"chats":{}})",
     R"({"islands":[{"id":"b","title":"B"},{"id":"r","title":"R"},{"id":"l","title":"L"}],"chats":{}})",
     true},
    {"two solo islands match whatever their ids, and the local id stays", nullptr,
     R"({"islands":[{"id":"s-here","title":"Необитаемый остров","solo":true}],"chats":{},"soloChats":{"n1":{"title":"Дом"}}})",
     R"({"islands":[{"id":"s-there","title":"Необитаемый остров","solo":true}],"chats":{},"soloChats":{"n2":{"title":"Работа"}}})",
     R"({"islands":[{"id":"s-here","title":"Необитаемый остров","solo":true}],"chats":{},"soloChats":{"n2":{"title":"Работа"},"n1":{"title":"Дом"}}})",
     true},
    {"islands of one title made on both devices before the first sync become one", nullptr,
     R"({"islands":[{"id":"l1","title":"Поход"}],"chats":{"c1":"l1"}})",
     R"({"islands":[{"id":"r1","title":"Поход"},{"id":"r2","title":"Дача"}],"chats":{"c2":"r1","c3":"r2"}})",
     R"({"islands":[{"id":"l1","title":"Поход"},{"id":"r2","title":"Дача"}],"chats":{"c2":"l1","c3":"r2","c1":"l1"}})",
     true, nullptr, R"({"r1":"l1"})"},
};

} // namespace

// No aliases go in, so the ones a row expects can come only from pairing inside this one merge.
TEST(LayoutMergeTest, IslandCases)
{
    for (const IslandCase &c : kIslandCases) {
        SCOPED_TRACE(c.name);
        const IslandLayout base = c.base ? islands(c.base) : IslandLayout();
        const IslandMergeResult result =
            mergeIslandLayouts({}, base, c.base == nullptr, islands(c.local), islands(c.remote));
        EXPECT_EQ(text(result.merged), text(islands(c.merged)));
        EXPECT_EQ(result.pending, c.pending);
        if (c.newBase) {
            EXPECT_EQ(text(result.newBase), text(islands(c.newBase)));
        }
        // Checked for every row, so a pairing by mistake fails even a row that says nothing of
        // aliases. The solo row expects none although its two ids differ.
        IslandAliases expected;
        const auto aliases = nlohmann::ordered_json::parse(c.keptAliases);
        for (const auto &[from, to] : aliases.items())
            expected.insert(QString::fromStdString(from), QString::fromStdString(to));
        EXPECT_EQ(result.keptAliases, expected);
    }
}

// After a first sync has paired r1 with l1, later merges have a base and can no longer count on
// equal titles being matched. The alias must carry the pairing until the server's layout uses l1
// itself.
TEST(LayoutMergeTest, KeptAliasesPairTheIslandsUntilTheRemoteCarriesTheLocalId)
{
    IslandAliases aliases;
    aliases.insert(QStringLiteral("r1"), QStringLiteral("l1"));
    const IslandLayout local =
        islands(R"({"islands":[{"id":"l1","title":"Поход"}],"chats":{"c1":"l1"}})");
    // Base equals local, so nothing changed here and any difference must come from the remote.
    const IslandLayout base = local;
    // Another device still names the island by its own id and has put a chat in it.
    const IslandMergeResult still = mergeIslandLayouts(
        aliases, base, false, local,
        islands(R"({"islands":[{"id":"r1","title":"Поход"}],"chats":{"c1":"r1","c4":"r1"}})"));
    // With r1 read as l1, the remote's c1 is where it was and c4 is new, so c4 arrives in l1 and
    // no second island appears.
    EXPECT_EQ(text(still.merged),
              text(islands(
                  R"({"islands":[{"id":"l1","title":"Поход"}],"chats":{"c1":"l1","c4":"l1"}})")));
    // The merge itself reports nothing pending. The sync engine treats kept aliases as a reason to
    // upload on their own, which is how l1 reaches the server.
    EXPECT_FALSE(still.pending);
    EXPECT_EQ(still.keptAliases, aliases);

    // The remote now carries l1, so the alias has done its work and must go; one that stayed would
    // keep the engine's pending condition true.
    const IslandMergeResult done = mergeIslandLayouts(aliases, base, false, local, local);
    EXPECT_TRUE(done.keptAliases.isEmpty());
    EXPECT_FALSE(done.pending);
}

// Each set is merged by membership against its base: an id added or removed here wins, and the
// rest follows the remote.
TEST(LayoutMergeTest, PinnedAndMutedSetsMergeByTheSameRule)
{
    const auto set = [](QStringList ids) { return ChatIdSet(ids); };
    struct Case
    {
        const char *name;
        PinnedMuted base, local, remote;
        // Compared as lists, so order counts: remote ids come first, then the ones only this
        // device has, as in b, a.
        QStringList pinned, muted, basePinned;
        bool pending;
    };
    // In the first row a is pinned here and b there over an empty base: both end up pinned, yet
    // the new base holds b alone, since a has not been uploaded. In the last row the base keeps a,
    // though the merge unpins it, so the unpin is still seen as a local change next time. The
    // middle row has local equal to base, so the remote's removals of a and m pass through and
    // nothing is pending.
    const Case cases[] = {
        {"a pin there and a pin here",
         {},
         {set({"a"}), {}},
         {set({"b"}), {}},
         {"b", "a"},
         {},
         {"b"},
         true},
        {"an unpin there reaches an untouched device",
         {set({"a", "b"}), set({"m"})},
         {set({"a", "b"}), set({"m"})},
         {set({"b"}), {}},
         {"b"},
         {},
         {"b"},
         false},
        {"an unpin here stays while the other device mutes",
         {set({"a"}), {}},
         {{}, {}},
         {set({"a"}), set({"x"})},
         {},
         {"x"},
         {"a"},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PinnedMutedMergeResult result = mergePinnedMuted(c.base, c.local, c.remote);
        EXPECT_EQ(result.merged.pinned.ids(), c.pinned);
        EXPECT_EQ(result.merged.muted.ids(), c.muted);
        EXPECT_EQ(result.newBase.pinned.ids(), c.basePinned);
        EXPECT_EQ(result.pending, c.pending);
    }
}
