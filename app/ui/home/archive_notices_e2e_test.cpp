// The home state's archive notices on a computer signed in to the local backend: the notice that
// the archive keeps a copy comes again until it is answered and can turn the archive off; the
// password prompt is asked once with the account's e-mail, and what follows depends on its end.

#include "app/bridge/core_functions.h"
#include "app/crypto/crypto_test_support.h"
#include "app/crypto/secure_key_slot.h"
#include "app/session/session_e2e_test_support.h"
#include "app/ui/home/archive_notices.h"

#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;
using namespace std::chrono_literals;

namespace {

// Both script and record: the fake dialogs answer with choice and result, and log their calls in
// the other fields. The defaults stand for a notice closed without a choice and a declined prompt.
struct Seen
{
    std::optional<ArchiveNoticeChoice> choice;
    PasswordConfirmResult result = PasswordConfirmResult::declined;
    int notices = 0;
    QStringList prompts;
    QStringList shortNotices;
    QStringList snacks;
};

// The fakes are free coroutines with the pointer by value, so it is kept in the coroutine's frame.
// Captures of a coroutine lambda would live in the lambda object, which may be gone before the
// task resumes.
QCoro::Task<std::optional<ArchiveNoticeChoice>> answerNotice(std::shared_ptr<Seen> seen)
{
    ++seen->notices;
    co_return seen->choice;
}

QCoro::Task<PasswordConfirmResult> answerPrompt(std::shared_ptr<Seen> seen, QString email)
{
    seen->prompts << email;
    co_return seen->result;
}

QCoro::Task<void> tellShort(std::shared_ptr<Seen> seen, QString email)
{
    seen->shortNotices << email;
    co_return;
}

// These lambdas are plain functions that just start the coroutines above. They share one Seen, so
// a test can change the answers after setUi().
ArchiveNoticeUi fakeUi(std::shared_ptr<Seen> seen)
{
    ArchiveNoticeUi ui;
    ui.askNotice = [seen] { return answerNotice(seen); };
    ui.askPassword = [seen](QString email) { return answerPrompt(seen, std::move(email)); };
    ui.shortPasswordNotice = [seen](QString email) { return tellShort(seen, std::move(email)); };
    ui.showSnack = [seen](const QString &text) { seen->snacks << text; };
    return ui;
}

} // namespace

TEST(ArchiveNoticesE2eTest, TheNoticeComesAgainUntilAnsweredAndTurnsTheArchiveOff)
{
    BackendFixture backend;
    const TestAccount account = backend.registerAccount();
    Computer computer(backend, account.session);
    // The archive key, as signing in with the password leaves it: the archive is written.
    runTask(SecureKeySlot(account.session.userId, QStringLiteral("archive_master"),
                          computer.storage)
                .write(runTask(newArchiveKey())));
    auto seen = std::make_shared<Seen>();
    computer.showHome();
    HomeState &home = computer.home();
    home.archiveNotices().setUi(fakeUi(seen));

    // The choice is still empty here, so the first notice counts as closed without an answer.
    ASSERT_TRUE(waitUntil([&] { return seen->notices == 1; }, 30s))
        << "the start found the notice due";
    EXPECT_TRUE(home.status().archiveOffer()) << "closed without a choice, it stays due";
    EXPECT_FALSE(home.stores()->archive.flags().told());

    // The fake reads the choice when it is called, so the new value applies to the second notice.
    seen->choice = ArchiveNoticeChoice::turnOff;
    runTask(home.archiveNotices().turnArchiveOffFromNotice());
    EXPECT_EQ(seen->notices, 2);
    EXPECT_FALSE(home.status().archiveOffer());
    EXPECT_TRUE(home.stores()->archive.flags().told());
    EXPECT_EQ(home.stores()->archiveWriter->serverEnabled(), false);
    // Comparing the whole list also shows that no failure snack appeared.
    EXPECT_EQ(seen->snacks, QStringList{ArchiveNotices::kTurnedOff});

    // With the offer mark cleared the flow returns before its dialog, so the count stays at 2.
    runTask(home.archiveNotices().turnArchiveOffFromNotice());
    EXPECT_EQ(seen->notices, 2) << "answered, it is not due any more";
}

TEST(ArchiveNoticesE2eTest, ThePromptIsAskedOnceWithTheEmailAndItsEndDecidesWhatFollows)
{
    // What each end of the prompt must leave behind: both confirmed results give the saving snack,
    // the weak one also the short-password notice, and declined neither.
    struct Case
    {
        PasswordConfirmResult result;
        QStringList snacks;
        bool shortNotice;
    };
    const Case cases[] = {
        {PasswordConfirmResult::confirmed, {ArchiveNotices::kSaving}, false},
        {PasswordConfirmResult::confirmedWeak, {ArchiveNotices::kSaving}, true},
        {PasswordConfirmResult::declined, {}, false},
    };
    BackendFixture backend;
    for (const Case &c : cases) {
        SCOPED_TRACE(memberName(c.result).toStdString());
        // A new account and computer for each row, so that the asked mark of one row can't
        // suppress the prompt of the next.
        const TestAccount account = backend.registerAccount();
        Computer computer(backend, account.session);
        auto seen = std::make_shared<Seen>();
        // Set before showHome(), because the start runs the prompt by itself and the fake must
        // already know its answer.
        seen->result = c.result;
        computer.showHome();
        HomeState &home = computer.home();
        home.archiveNotices().setUi(fakeUi(seen));

        ASSERT_TRUE(waitUntil([&] { return !seen->prompts.isEmpty(); }, 30s))
            << "without the archive key this computer asks for the password";
        // The fake logs the prompt before it returns, while the flow marks it asked after that, so
        // the mark needs a wait of its own.
        ASSERT_TRUE(waitUntil([&] { return home.stores()->archive.flags().asked(); }, 10s));
        // The short notice comes after the archive's state is read from the server.
        const QStringList shortNotices =
            c.shortNotice ? QStringList{account.email} : QStringList();
        // The result is ignored because the expectations below report a difference in more detail.
        // For declined both lists are empty and this returns at once, so the short pause that
        // follows is what gives an unwanted snack time to show up.
        waitUntil([&] { return seen->snacks == c.snacks && seen->shortNotices == shortNotices; },
                  10s);
        // Nothing more follows.
        waitUntil([] { return false; }, 200ms);
        EXPECT_EQ(seen->prompts, QStringList{account.email});
        EXPECT_FALSE(home.status().archivePasswordPrompt());
        EXPECT_EQ(seen->snacks, c.snacks);
        EXPECT_EQ(seen->shortNotices, shortNotices);

        // Runs the flow once more by hand. The prompt mark is already cleared, so it returns
        // before the dialog and the list keeps one entry.
        runTask(home.archiveNotices().afterArchivePasswordConfirmed());
        EXPECT_EQ(seen->prompts.size(), 1) << "asked once, whatever its end";
    }
}
