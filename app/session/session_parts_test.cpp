// The small parts of the session: the registration reset preference, the named and timed steps,
// the session's background work and the push token's registration.

#include "app/core/crash_log.h"
#include "app/core/key_store_test_support.h"
#include "app/core/preferences.h"
#include "app/core/timing_log.h"
#include "app/server/api_client.h"
#include "app/session/push_registration.h"
#include "app/session/registration_reset_store.h"
#include "app/session/session_steps.h"
#include "app/session/session_work.h"
#include "app/testing/canned_http_server.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace std::chrono_literals;
using kiveta::testing::CannedAnswer;
using kiveta::testing::runTask;
using kiveta::testing::waitUntil;

namespace {

// Gives a test its own folders and preferences file. The folders are declared first because the
// preferences path is built from their root, and so they also outlive the preferences.
class SessionPartsTest : public ::testing::Test
{
protected:
    QStringList optionalLines()
    {
        // Waits for log writes still under way; reading at once could miss a line a test has just
        // caused.
        runTask(CrashLog::drained());
        QStringList lines;
        for (const CrashRecord &record : CrashLog().readAll())
            if (record.source == CrashSource::optional)
                lines << record.error;
        return lines;
    }

    kiveta::testing::TempAppFolders folders;
    Preferences preferences{QDir(folders.root()).filePath(QStringLiteral("prefs.json"))};
};

// Both parameters are taken by value, so they live in the coroutine frame across the sleep. Even
// with 0 ms the result comes through the event loop.
QCoro::Task<int> sleepThen(std::chrono::milliseconds wait, int value)
{
    co_await QCoro::sleepFor(wait);
    co_return value;
}

// The co_await makes this a coroutine, so the exception is held in the task and surfaces where the
// task is awaited, not where the function is called.
QCoro::Task<int> refusedWith(int status)
{
    co_await QCoro::sleepFor(1ms);
    throw ApiException(QStringLiteral("refused"), status);
}

// Fails with something other than an ApiException, the case an optional step must pass on instead
// of turning into an empty result.
QCoro::Task<int> failingLocally()
{
    co_await QCoro::sleepFor(1ms);
    throw FormatException(QStringLiteral("broken record"));
}

} // namespace

TEST_F(SessionPartsTest, RegistrationResetIsStoredByNameAndReadsAsNoneWhenMissingOrUnknown)
{
    RegistrationResetStore store(preferences, QStringLiteral("u1"));
    EXPECT_EQ(store.key(), QStringLiteral("registration_reset_u1"));
    EXPECT_EQ(store.load(), RegistrationReset::none);
    runTask(store.save(RegistrationReset::none));
    EXPECT_FALSE(preferences.getString(store.key())) << "none is never written";

    // The three reasons go under the same key one after another, so each save must also replace
    // the value before it.
    for (RegistrationReset reason : {RegistrationReset::newDevice, RegistrationReset::keysLost,
                                     RegistrationReset::signedInElsewhere}) {
        runTask(store.save(reason));
        EXPECT_EQ(preferences.getString(store.key()), memberName(reason));
        EXPECT_EQ(store.load(), reason);
    }
    // A string that names no member of the enum reads as none rather than failing.
    runTask(preferences.setString(store.key(), QStringLiteral("stolen")));
    EXPECT_EQ(store.load(), RegistrationReset::none);
    // The number must not be taken for a position in the enum: what is stored is a member's name,
    // and any other type counts as missing.
    runTask(preferences.setInt(store.key(), 2));
    EXPECT_EQ(store.load(), RegistrationReset::none) << "a value of another kind";
    // The key of u1 still holds a value here, so this also shows that accounts do not read each
    // other's entry.
    EXPECT_EQ(RegistrationResetStore(preferences, QStringLiteral("u2")).load(),
              RegistrationReset::none);
}

TEST_F(SessionPartsTest, StepsAreListedInOrderTimedAndAnOptionalRefusalIsLoggedUnderItsName)
{
    SessionSteps steps;
    int changes = 0;
    // Counts through a reference to the local counter, so the signal must not fire once this
    // test's locals are gone.
    QObject::connect(&steps, &SessionSteps::changed, [&] { ++changes; });

    // A coarse timer may fire a little early: 40 ms of sleep is well over 30.
    std::function<QCoro::Task<int>()> slow = [] { return sleepThen(40ms, 7); };
    EXPECT_EQ(runTask(steps.run<int>(QStringLiteral("первый"), slow)), 7);
    std::function<QCoro::Task<int>()> refused = [] { return refusedWith(409); };
    // A refusal by the server becomes an empty result and the run goes on; the step is then listed
    // as skipped, not failed.
    EXPECT_EQ(runTask(steps.runOptional<int>(QStringLiteral("разбор приглашений"), refused)),
              std::nullopt);
    std::function<QCoro::Task<int>()> fast = [] { return sleepThen(0ms, 1); };
    EXPECT_EQ(runTask(steps.runOptional<int>(QStringLiteral("третий"), fast)), 1);
    std::function<QCoro::Task<int>()> broken = failingLocally;
    // The exception reaches the caller, yet the step must still be closed in the list: its state
    // is failed and its detail keeps the text.
    EXPECT_THROW(runTask(steps.runOptional<int>(QStringLiteral("четвёртый"), broken)),
                 FormatException)
        << "a local failure is not a refusal";

    const QList<SessionStep> &list = steps.steps();
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0].name, QStringLiteral("первый"));
    EXPECT_EQ(list[0].state, StepState::done);
    EXPECT_GE(list[0].took, 30ms);
    EXPECT_EQ(list[1].state, StepState::skipped);
    EXPECT_EQ(list[2].state, StepState::done);
    EXPECT_EQ(list[3].state, StepState::failed);
    EXPECT_TRUE(list[3].detail.contains(QStringLiteral("broken record")))
        << list[3].detail.toStdString();
    // Four steps with a begin and an end each make 8; further signals are allowed.
    EXPECT_GE(changes, 8) << "each step tells when it begins and when it ends";

    // One line for four steps: the 409 is logged under its step's name, while the local failure
    // leaves no optional record.
    EXPECT_EQ(optionalLines(),
              QStringList{QStringLiteral("разбор приглашений: сервер ответил 409")});
    runTask(TimingLog::drained());
    const auto timings = TimingLog().readAll();
    // The first step slept 40 ms, the others 1 ms or less, so one entry passes the 20 ms limit.
    ASSERT_EQ(timings.size(), 1u) << "only the step of 20 ms or more is in the ring";
    EXPECT_EQ(timings[0].what, RunPlace::step);
    EXPECT_EQ(timings[0].step, QStringLiteral("первый"));
    EXPECT_GE(timings[0].ms, 30);
    EXPECT_TRUE(formatTimingLines(timings).contains(QStringLiteral(" · шаг сеанса · ")));
    EXPECT_TRUE(formatTimingLines(timings).contains(QStringLiteral(" мс · первый")));
}

TEST_F(SessionPartsTest, AResetListIsNotWrittenByAStepOfTheEarlierStart)
{
    SessionSteps steps;
    std::function<QCoro::Task<int>()> slow = [] { return sleepThen(50ms, 1); };
    // A QCoro task starts running when it is called, so this step is already in the list when the
    // reset comes.
    QCoro::Task<int> earlier = steps.run<int>(QStringLiteral("старый"), slow);
    steps.reset();
    std::function<QCoro::Task<int>()> fast = [] { return sleepThen(0ms, 2); };
    QCoro::Task<int> later = steps.run<int>(QStringLiteral("новый"), fast);
    // The old step ends after about 50 ms, when the new one is long done. Both were first in their
    // list, so an ending recorded by position alone would land on the new step.
    runTask(std::move(earlier));
    runTask(std::move(later));
    ASSERT_EQ(steps.steps().size(), 1);
    EXPECT_EQ(steps.steps()[0].name, QStringLiteral("новый"));
    EXPECT_EQ(steps.steps()[0].state, StepState::done);
}

TEST_F(SessionPartsTest, StoppedWorkWaitsForWhatRunsAndRefusesNewJobs)
{
    SessionWork work;
    // Shared, since the jobs hold it too: a job that ran on past this scope would still write to a
    // live list.
    auto ended = std::make_shared<QStringList>();
    auto job = [ended](QString name, std::chrono::milliseconds wait) {
        // The captures live in the lambda object and not in the coroutine frame, so whoever runs
        // the job must keep the function itself alive until the job has ended.
        return [ended, name, wait]() -> QCoro::Task<void> {
            co_await QCoro::sleepFor(wait);
            *ended << name;
        };
    };
    work.spawn(job(QStringLiteral("short"), 10ms));
    work.spawn(job(QStringLiteral("long"), 80ms));
    // Fails first, at 5 ms, while the other two still sleep: its exception must neither cut them
    // short nor come out of stop().
    work.spawn([]() -> QCoro::Task<void> {
        co_await QCoro::sleepFor(5ms);
        throw std::runtime_error("escaped");
    });
    // The event loop has not run since the jobs were spawned, so none can have got past its sleep.
    EXPECT_EQ(work.running(), 3);
    // Returns once the longest job is over, here after about 80 ms; the names are in the order of
    // finishing.
    runTask(work.stop());
    EXPECT_EQ(*ended, (QStringList{QStringLiteral("short"), QStringLiteral("long")}));
    EXPECT_EQ(work.running(), 0);

    work.spawn(job(QStringLiteral("late"), 0ms));
    EXPECT_EQ(work.running(), 0);
    // Waits 50 ms with the event loop running, time enough for a job of 0 ms to show up had it
    // been accepted.
    EXPECT_FALSE(waitUntil([&] { return ended->contains(QStringLiteral("late")); }, 50ms));
    runTask(CrashLog::drained());
    const auto records = CrashLog().readAll();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().source, CrashSource::session) << "a failure that escaped is on record";
}

namespace {

// Answers with whatever token the test has set. A refresh is played by emitting tokenRefreshed
// from the test, which leaves the token field as it was.
class FakePushProvider : public PushProvider
{
public:
    std::optional<QString> token;
    QCoro::Task<std::optional<QString>> currentToken() override
    {
        std::optional<QString> current = token;
        co_return current;
    }
};

// The members are declared in the order they need each other: the store uses the storage, the
// client uses the store and the server's address. The session is put in place in the constructor
// body, before a test makes its first request.
class PushRegistrationTest : public SessionPartsTest
{
protected:
    PushRegistrationTest()
        : storage(kiveta::testing::freshSecureStorage())
        , store(storage, preferences)
        , client(store, server.baseUrl())
    {
        runTask(store.replaceSession({QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                      QStringLiteral("u1"), std::nullopt, std::nullopt}));
    }
    // Registrations succeed in any case; the status applies to deletions alone. The deletion path
    // ends in a slash because the token follows it.
    void answerDeletes(int status)
    {
        server.answer({"POST", QStringLiteral("/push/tokens"), 200, R"({"ok":true})"}, true);
        server.answer({"DELETE", QStringLiteral("/push/tokens/"), status, R"({"ok":true})"}, true);
    }
    // The body runs before the members are destroyed, so the storage can still be used to remove
    // the session entry.
    ~PushRegistrationTest() override { runTask(storage.remove(SessionStore::kEntry)); }

    kiveta::testing::CannedHttpServer server;
    SecureStorage storage;
    SessionStore store;
    ApiClient client;
};

} // namespace

TEST_F(PushRegistrationTest, ATokenIsRegisteredWatchedOnceAndDeletedAtSignOut)
{
    answerDeletes(200);
    FakePushProvider provider;
    // The slash is there on purpose: put into the deletion path unescaped, it would split the
    // token into two segments.
    provider.token = QStringLiteral("tok/1");
    PushRegistration push(PushTokensApi(client), provider);
    runTask(push.registerToken());
    // Registering again sends the token again but must not subscribe a second time, which the
    // single refresh below brings to light.
    runTask(push.registerToken());
    EXPECT_TRUE(push.watching());
    ASSERT_EQ(server.count("POST", QStringLiteral("/push/tokens")), 2);
    EXPECT_EQ(server.requests()[0].body, R"({"platform":"android","token":"tok/1"})");
    EXPECT_EQ(server.requests()[1].body, server.requests()[0].body);

    // Two registrations came before, so one refresh with one subscription makes 3.
    emit provider.tokenRefreshed(QStringLiteral("tok-2"));
    ASSERT_TRUE(waitUntil([&] { return server.count("POST", QStringLiteral("/push")) == 3; }))
        << "one subscription: one registration per refreshed token";

    runTask(push.unregisterPush());
    EXPECT_FALSE(push.watching());
    ASSERT_EQ(server.count("DELETE", QStringLiteral("/push/tokens/")), 1);
    // The refresh to tok-2 was only emitted; the provider still holds tok/1, and that is the token
    // deleted.
    EXPECT_EQ(server.requests().back().path, QStringLiteral("/push/tokens/tok%2F1"))
        << "the token is one path segment";
    emit provider.tokenRefreshed(QStringLiteral("tok-3"));
    EXPECT_FALSE(
        waitUntil([&] { return server.count("POST", QStringLiteral("/push")) > 3; }, 100ms))
        << "no watch after sign-out";
}

TEST_F(PushRegistrationTest, TheDesktopProviderHasNoTokenSoNothingIsSent)
{
    // Answers are ready even though no request is expected, so the empty request list is what
    // proves the point.
    answerDeletes(200);
    DesktopPushProvider provider;
    PushRegistration push(PushTokensApi(client), provider);
    runTask(push.registerToken());
    runTask(push.unregisterPush());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(PushRegistrationTest, AFailedDeletionDoesNotFailTheSignOutButIsOnRecord)
{
    answerDeletes(500);
    FakePushProvider provider;
    provider.token = QStringLiteral("tok-1");
    PushRegistration push(PushTokensApi(client), provider);
    runTask(push.registerToken());
    // The 500 from the server stays inside: the deletion was tried once, the watch ends all the
    // same, and the failure goes to the crash log.
    EXPECT_NO_THROW(runTask(push.unregisterPush()));
    EXPECT_EQ(server.count("DELETE", QStringLiteral("/push/tokens/tok-1")), 1);
    EXPECT_FALSE(push.watching());
    runTask(CrashLog::drained());
    const auto records = CrashLog().readAll();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().source, CrashSource::push);
}
