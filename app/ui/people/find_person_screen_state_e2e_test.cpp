// The find-a-person screen's state against the real backend: what a nick is looked up as, what
// the screen shows after each lookup, and what the found person's button does in each mode.

#include "app/chats/users_api.h"
#include "app/core/display_name.h"
#include "app/crypto/crypto_test_support.h"
#include "app/server/api_failure.h"
#include "app/testing/run_task.h"
#include "app/ui/people/find_person_screen_state.h"

#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;
using kiveta::testing::TestPerson;

namespace {

// One backend with two accounts: Anna, whose client and engine the screen uses, and Boris, whom
// she looks for. Members are built in the order declared, so the backend must come before the
// people and they before the client and the engine pointer.
class FindPersonStateTest : public ::testing::Test
{
protected:
    // The setup points into the fixture, and its notices are collected in snacks instead of being
    // shown. Each state made from it is local to a test body and so goes before the fixture does.
    FindPersonSetup setupFor(bool picking = false, std::optional<QString> userId = std::nullopt)
    {
        FindPersonSetup setup;
        setup.users = &users;
        setup.engine = annaEngine;
        setup.ownUserId = anna.userId();
        setup.userId = std::move(userId);
        setup.picking = picking;
        setup.showSnack = [this](QString text) { snacks.append(text); };
        return setup;
    }

    kiveta::testing::BackendFixture backend;
    TestPerson anna{backend};
    TestPerson boris{backend};
    UsersApi users{anna.device().client()};
    // The test person owns the engine; the screen sees it only while this lives.
    std::shared_ptr<GroupEngine> annaEngine{&anna.device().engine(), [](GroupEngine *) {}};
    QStringList snacks;
};

TEST_F(FindPersonStateTest, ANickIsLookedUpAloneAndEachLookupTellsWhatItFound)
{
    FindPersonScreenState state(setupFor());
    EXPECT_EQ(state.title(), QStringLiteral("Найти собеседника"));

    // Blanks and "@" signs alone leave nothing to look up.
    for (const QString &typed : {QStringLiteral("   "), QStringLiteral("@"), QStringLiteral(" @ @ ")}) {
        // This loop has to run before any real lookup: searched() never returns to false, so later
        // it could not show that search() stopped early.
        state.setNick(typed);
        runTask(state.search());
        EXPECT_FALSE(state.searched()) << typed.toStdString();
    }

    struct Case
    {
        QString typed;
        std::optional<QString> foundId;
        bool self;
    };
    const QString borisNick = boris.account.username;
    // The first case mixes repeated "@", a blank, capitals and trailing blanks and must still
    // reach Boris. The second puts a prefix before his nick and must find nobody, since part of a
    // nick is no match. The third finds Anna herself.
    const Case cases[] = {
        {QStringLiteral("@@ ") + borisNick.toUpper() + QStringLiteral("  "), boris.userId(), false},
        {QStringLiteral("nobody_") + borisNick, std::nullopt, false},
        {QStringLiteral("@") + anna.account.username, anna.userId(), true},
    };
    for (const Case &c : cases) {
        state.setNick(c.typed);
        runTask(state.search());
        EXPECT_TRUE(state.searched());
        EXPECT_FALSE(state.busy());
        EXPECT_FALSE(state.errorText());
        // Comparing optionals checks in one step that somebody was found when expected and that it
        // was the right person.
        EXPECT_EQ(state.found() ? std::optional(state.found()->id) : std::nullopt, c.foundId)
            << c.typed.toStdString();
        EXPECT_EQ(state.nobodyFound(), !c.foundId);
        EXPECT_EQ(state.foundSelf(), c.self);
    }
    // The last case was Anna, and her record stays until another lookup starts.
    EXPECT_EQ(state.found()->username, anna.account.username);

    // A refused lookup shows the server's reason; the next one starts without it.
    backend.call("POST", QStringLiteral("/_test/faults"),
                 {{"path", "/users/by-username"}, {"method", "GET"}, {"status", 403}});
    // The fault hits this one search and leaves its message as the error, which also keeps
    // nobodyFound() false. The same nick is searched again below and succeeds.
    state.setNick(borisNick);
    runTask(state.search());
    EXPECT_EQ(state.errorText(), QStringLiteral("injected failure"));
    EXPECT_FALSE(state.found());
    EXPECT_FALSE(state.nobodyFound());
    // Collects the error seen at each signal sent while busy. One empty entry is expected:
    // lookUp() clears the old error before its first changed(), and the second signal comes after
    // busy has ended.
    QList<std::optional<QString>> errorsWhileBusy;
    QObject::connect(&state, &FindPersonScreenState::changed, [&] {
        if (state.busy())
            errorsWhileBusy.append(state.errorText());
    });
    runTask(state.search());
    EXPECT_EQ(errorsWhileBusy, QList<std::optional<QString>>{std::nullopt});
    EXPECT_EQ(state.found()->id, boris.userId());
}

TEST_F(FindPersonStateTest, WritingMakesTheDirectChatOnceAndTellsWhyItCouldNot)
{
    FindPersonScreenState state(setupFor());
    QList<GroupRecord> started;
    QObject::connect(&state, &FindPersonScreenState::chatStarted,
                     [&](const GroupRecord &chat) { started.append(chat); });
    state.setNick(boris.account.username);
    runTask(state.search());

    runTask(state.startDirectChat());
    // Stops the test here if no chat was started, since the next line reads the first element.
    ASSERT_EQ(started.size(), 1);
    // Copied because the second start appends to the same list, which may move its elements.
    const GroupRecord chat = started[0];
    EXPECT_TRUE(chat.isDirect);
    const QString name = displayName(state.found()->displayName);
    runTask(state.startDirectChat());
    ASSERT_EQ(started.size(), 2);
    // The second press reopens the chat: same id, a notice ending in "уже был" and still one group
    // on the server.
    EXPECT_EQ(started[1].id, chat.id);
    EXPECT_EQ(snacks, (QStringList{QStringLiteral("Чат с ") + name + QStringLiteral(" создан"),
                                   QStringLiteral("Чат с ") + name + QStringLiteral(" уже был")}));
    EXPECT_EQ(runTask(GroupsApi(anna.device().client()).listGroups()).size(), 1);

    // A person without key packages: the reason under the button, and the screen stays.
    const kiveta::testing::TestAccount absent = backend.registerAccount();
    state.setNick(absent.username);
    runTask(state.search());
    ASSERT_TRUE(state.found());
    runTask(state.startDirectChat());
    EXPECT_EQ(state.errorText(), noKeyPackagesError().message);
    EXPECT_FALSE(state.busy());
    // Still the two earlier starts: the failed attempt set an error and emitted no chatStarted.
    EXPECT_EQ(started.size(), 2);

    // A session that ended took its engine: the screen says so instead of failing.
    std::shared_ptr<GroupEngine> session{&anna.device().engine(), [](GroupEngine *) {}};
    // This state gets an owner of its own, so resetting it expires the weak pointer while
    // annaEngine stays alive. The empty deleter leaves the device's engine untouched.
    FindPersonSetup endedSetup = setupFor();
    endedSetup.engine = session;
    FindPersonScreenState late(std::move(endedSetup));
    late.setNick(boris.account.username);
    runTask(late.search());
    // Reset after the search, which needs no engine, so the person is already found and only the
    // chat step can report kNotReady.
    session.reset();
    runTask(late.startDirectChat());
    EXPECT_EQ(late.errorText(), FindPersonScreenState::kNotReady);

    // The own row has no button; a screen gone while the chat is made tells nothing.
    state.setNick(anna.account.username);
    runTask(state.search());
    // Returns at the foundSelf() guard, before anything is emitted.
    runTask(state.startDirectChat());
    EXPECT_EQ(started.size(), 2);
    FindPersonScreenState gone(setupFor());
    int goneStarted = 0;
    QObject::connect(&gone, &FindPersonScreenState::chatStarted, [&] { ++goneStarted; });
    gone.setNick(boris.account.username);
    runTask(gone.search());
    // The task runs as soon as it is called, up to its first real wait, so dispose() lands in the
    // middle of the request. Finishing it then reaches the check of the lifetime mark.
    QCoro::Task<void> writing = gone.startDirectChat();
    gone.dispose();
    runTask(std::move(writing));
    EXPECT_EQ(goneStarted, 0);
    // The two notices are those from the first part of the test; the disposed state added none.
    EXPECT_EQ(snacks.size(), 2);
}

TEST_F(FindPersonStateTest, APickerOpenedForAnIdHandsThePersonBack)
{
    FindPersonScreenState state(setupFor(true, boris.userId()));
    EXPECT_EQ(state.title(), QStringLiteral("Добавить участника"));
    EXPECT_EQ(state.actionLabel(), QStringLiteral("Добавить"));
    QList<UserRecord> picked;
    QObject::connect(&state, &FindPersonScreenState::personPicked,
                     [&](const UserRecord &person) { picked.append(person); });
    runTask(state.start());
    // A lookup by id leaves the nick field empty.
    EXPECT_TRUE(state.nick().isEmpty());
    ASSERT_TRUE(state.found());

    // In picking mode the person is emitted and the coroutine ends before it takes the engine.
    // That is why no notice appears and the server still lists no group.
    runTask(state.startDirectChat());
    ASSERT_EQ(picked.size(), 1);
    const UserRecord person = picked[0];
    EXPECT_EQ(person.id, boris.userId());
    EXPECT_EQ(person.username, boris.account.username);
    EXPECT_TRUE(snacks.isEmpty());
    EXPECT_TRUE(runTask(GroupsApi(anna.device().client()).listGroups()).isEmpty());

    // An id nobody has is no failure.
    FindPersonScreenState unknown(setupFor(true, QStringLiteral("0123456789abcdef0123456789abcdef")));
    // The lookup gives no person and does not throw, so the state reports nobody found and sets no
    // error.
    runTask(unknown.start());
    EXPECT_TRUE(unknown.nobodyFound());
}

} // namespace
