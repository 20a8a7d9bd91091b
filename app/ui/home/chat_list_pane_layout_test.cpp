/*
 * Checks the layout function with a table of inputs and a separate test for the close buttons.
 * Small builders make a bundle, a running or failed input and a user, and the table's cases are
 * copies of these with a few fields changed. The main test compares the body, the notices, the
 * offer to find a person and the key package count, but not the texts.
 */
#include "app/ui/home/chat_list_pane_layout.h"

#include "app/core/app_exceptions.h"

#include <gtest/gtest.h>

using namespace kiveta;

namespace {

using Kind = ChatListNoticeKind;

// Without a count the key package status stays unset, which lets the table tell an unknown count
// from a known one.
SessionBundlePtr bundle(bool fromCache, std::optional<qint64> keyPackages = std::nullopt)
{
    auto made = std::make_shared<SessionBundle>();
    made->fromCache = fromCache;
    if (keyPackages)
        made->keyPackages = KeyPackageStatus{*keyPackages, true};
    return made;
}

// The time is fixed so that nothing computed from it depends on the day the test runs. The e-mail
// notice stays hidden by default, so a case that expects it has to switch it on.
ChatListPaneInput running(SessionBundlePtr session, bool hasChats = false)
{
    ChatListPaneInput in;
    in.phase = SessionPhase::running;
    in.bundle = std::move(session);
    in.hasChats = hasChats;
    in.now = QDateTime(QDate(2026, 3, 14), QTime(12, 0));
    return in;
}

// Leaves the bundle null and the user unset, so the cases built from this expect no notices.
ChatListPaneInput failed(std::exception_ptr failure)
{
    ChatListPaneInput in;
    in.phase = SessionPhase::failed;
    in.failure = std::move(failure);
    return in;
}

// Takes all three states of the verification: true, false and, with nullopt, not known.
UserRecord ownUser(std::optional<bool> verified)
{
    UserRecord user;
    user.id = QStringLiteral("u-me");
    user.email = QStringLiteral("me@example.org");
    user.emailVerified = verified;
    return user;
}

// The last two members have defaults that match a layout with no offer and no count, so a row in
// the table spells them out just where it needs to.
struct Case
{
    const char *name;
    ChatListPaneInput input;
    ChatListBody body;
    // Each notice as its kind and whether it is a warning.
    QList<std::pair<Kind, bool>> notices;
    bool findPerson = false;
    std::optional<qint64> keyPackages{};
};

QList<Case> cases()
{
    // Sets off all seven notices at once. The expected list is compared in sequence, so moving one
    // append in the layout code fails this case.
    ChatListPaneInput everything = running(bundle(true), true);
    everything.registrationReset = RegistrationReset::keysLost;
    everything.unparsedInvites = 2;
    everything.catchUps = {1, QStringLiteral("Нет доступа")};
    everything.logReport = LogOpenReport{12, false, QStringLiteral("/h")};
    everything.keyUpdateFailures = 3;
    everything.ownUser = ownUser(false);
    everything.emailNoticeHidden = false;

    // The same notice as for lost keys, but with the one reset reason that must not be marked as a
    // warning.
    ChatListPaneInput newDevice = running(bundle(false), true);
    newDevice.registrationReset = RegistrationReset::newDevice;

    // A start under way that still holds a bundle: the layout must get past its early return and
    // show both the list and the reset notice.
    ChatListPaneInput restarting = running(bundle(false), true);
    restarting.phase = SessionPhase::starting;
    restarting.registrationReset = RegistrationReset::keysLost;
    restarting.ownUser = ownUser(false);
    restarting.emailNoticeHidden = false;

    // Differs from the restart by its null bundle alone. The reset reason is still set, yet just
    // the e-mail notice is expected, because the early return comes before the session notices.
    ChatListPaneInput firstStart = restarting;
    firstStart.bundle = nullptr;
    ChatListPaneInput firstStartEmpty = firstStart;
    firstStartEmpty.hasChats = false;

    // Carries a failure as well as the flag, and the flag must decide the body.
    ChatListPaneInput unlinked = failed(std::make_exception_ptr(SessionGone()));
    unlinked.unlinked = true;

    // Both searches have no chats, since a chat that matches would give the list instead. They
    // differ in the cache flag, which turns the offer to find a person off and the offline notice
    // on.
    ChatListPaneInput searching = running(bundle(false));
    searching.searchActive = true;
    ChatListPaneInput searchingCache = running(bundle(true));
    searchingCache.searchActive = true;

    // Three ways to have no e-mail notice, each with one condition missing: the address is
    // verified, the notice is hidden, or the verification is unknown.
    ChatListPaneInput verified = running(bundle(false), true);
    verified.ownUser = ownUser(true);
    verified.emailNoticeHidden = false;
    ChatListPaneInput hidden = running(bundle(false), true);
    hidden.ownUser = ownUser(false);
    hidden.emailNoticeHidden = true;
    ChatListPaneInput unknownVerification = running(bundle(false), true);
    unknownVerification.ownUser = ownUser(std::nullopt);
    unknownVerification.emailNoticeHidden = false;

    return {
        {"every notice in order", everything, ChatListBody::list,
         {{Kind::email, false},
          {Kind::offline, false},
          {Kind::registrationReset, true},
          {Kind::unparsedInvites, true},
          {Kind::catchUps, true},
          {Kind::logReport, true},
          {Kind::keyUpdates, true}}},
        {"a new device is no warning", newDevice, ChatListBody::list,
         {{Kind::registrationReset, false}}},
        {"a new start keeps the list of the start before", restarting, ChatListBody::list,
         {{Kind::email, false}, {Kind::registrationReset, true}}},
        {"the first start shows the chats kept here and only the e-mail notice", firstStart,
         ChatListBody::list, {{Kind::email, false}}},
        {"the first start with nothing kept shows progress", firstStartEmpty,
         ChatListBody::progress, {{Kind::email, false}}},
        {"unlinked", unlinked, ChatListBody::nothing, {}},
        {"state key lost",
         failed(std::make_exception_ptr(MlsStateUnrecoverable(QStringLiteral("/s")))),
         ChatListBody::stateLost, {}},
        {"history key lost",
         failed(std::make_exception_ptr(MessageHistoryUnrecoverable(QStringLiteral("/h")))),
         ChatListBody::stateLost, {}},
        {"other failure", failed(std::make_exception_ptr(ApiException(QStringLiteral("x"), 500))),
         ChatListBody::error, {}},
        {"ready", running(bundle(false, 7)), ChatListBody::ready, {}, true, 7},
        {"ready without a key-package count", running(bundle(false)), ChatListBody::ready, {},
         true},
        {"offline without chats", running(bundle(true)), ChatListBody::offline,
         {{Kind::offline, false}}},
        {"no match", searching, ChatListBody::noMatch, {}, true},
        {"no match from the cache", searchingCache, ChatListBody::noMatch,
         {{Kind::offline, false}}, false},
        {"verified e-mail", verified, ChatListBody::list, {}},
        {"e-mail notice hidden", hidden, ChatListBody::list, {}},
        {"verification unknown", unknownVerification, ChatListBody::list, {}},
    };
}

} // namespace

TEST(ChatListPaneLayoutTest, NoticesAndBodyFollowTheSession)
{
    for (const Case &c : cases()) {
        // Adds the case's name to a failure's output; the expectations below are shared by the
        // whole table and would not tell which row broke.
        SCOPED_TRACE(c.name);
        const ChatListPaneLayout layout = chatListPaneLayout(c.input);
        EXPECT_EQ(layout.body, c.body);
        QList<std::pair<Kind, bool>> notices;
        // Cuts each notice down to the pair the table holds, so rewording a notice does not break
        // this test.
        for (const ChatListNoticeItem &notice : layout.notices)
            notices.append({notice.kind, notice.warning});
        EXPECT_EQ(notices, c.notices);
        EXPECT_EQ(layout.findPerson, c.findPerson);
        EXPECT_EQ(layout.keyPackages, c.keyPackages);
    }
}

TEST(ChatListPaneLayoutTest, OnlyTheRegistrationAndEmailNoticesClose)
{
    // Raises four notices: e-mail and registration reset, which must close, and offline and key
    // updates, which must not.
    ChatListPaneInput in = running(bundle(true), true);
    in.registrationReset = RegistrationReset::signedInElsewhere;
    in.keyUpdateFailures = 1;
    in.ownUser = ownUser(false);
    in.emailNoticeHidden = false;
    // Looping over a member of the returned layout is sound because binding the member keeps the
    // whole temporary alive until the loop ends.
    for (const ChatListNoticeItem &notice : chatListPaneLayout(in).notices) {
        SCOPED_TRACE(int(notice.kind));
        EXPECT_EQ(notice.closable,
                  notice.kind == Kind::registrationReset || notice.kind == Kind::email);
    }
}
