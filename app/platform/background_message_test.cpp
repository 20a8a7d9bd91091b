/*
 * Drives handleBackgroundMessage with a fake push service, a recording notification channel and
 * preferences in a temporary folder. The tests cover which messages raise a notification, what an
 * unreadable muted list does, and how failures are recorded before they reach the caller. The
 * fixture holds what a run touches, and the counters and lists it gathers carry over from one case
 * to the next unless a test clears them.
 */
#include "app/platform/background_message.h"

#include "app/chats/islands/pinned_muted_store.h"
#include "app/core/app_exceptions.h"
#include "app/core/crash_log.h"
#include "app/core/preferences.h"
#include "app/platform/toasts.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"
#include "engine/method_channel.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <optional>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

// The push service's set-up as the push platform runs it before the handler.
struct FakePushService
{
    // A coroutine, so the error is stored in the task and surfaces where the handler awaits it.
    // The count goes up first and includes runs that then fail.
    QCoro::Task<void> initialise()
    {
        ++initialised;
        if (failing)
            throw std::runtime_error("push service down");
        co_return;
    }

    int initialised = 0;
    bool failing = false;
};

// Takes any QVariant, so a test can also pass data that is not a map.
QVariantMap withData(QVariant data)
{
    QVariantMap message;
    message.insert(QStringLiteral("data"), std::move(data));
    return message;
}

// std::nullopt leaves the key out altogether, which differs from a groupId of the wrong type: the
// first still notifies, the second is refused.
QVariantMap forChat(std::optional<QVariant> groupId)
{
    QVariantMap data;
    data.insert(QStringLiteral("kind"), QStringLiteral("message:new"));
    if (groupId)
        data.insert(QStringLiteral("groupId"), *groupId);
    return withData(data);
}

class BackgroundMessageTest : public ::testing::Test
{
protected:
    BackgroundMessageTest()
    {
        // The host's notification service: set-up succeeds, every notification is recorded.
        channels.setHandler(QString::fromLatin1(kNotificationChannel),
                            [this](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
                                if (method == QStringLiteral("show"))
                                    shown.append(arguments.toMap());
                                co_return QVariant();
                            });
    }

    // The result refers to the fixture's objects, so it must not outlive the test. The preferences
    // are a parameter so that a test can bring its own.
    BackgroundMessageServices services(Preferences &from)
    {
        return {[this] { return push.initialise(); }, from, toasts};
    }

    // One entry for each notification: an empty string means one was shown without a chat, an
    // empty list that none was shown.
    QStringList shownChats() const
    {
        QStringList chats;
        for (const QVariantMap &notification : shown)
            chats << notification.value(QStringLiteral("payload")).toString();
        return chats;
    }

    // Waits on CrashLog::drained() before reading the ring, then leaves out records from other
    // sources.
    std::vector<CrashRecord> pushRecords()
    {
        runTask(CrashLog::drained());
        std::vector<CrashRecord> records;
        for (const CrashRecord &record : CrashLog().readAll()) {
            if (record.source == CrashSource::push)
                records.push_back(record);
        }
        return records;
    }

    // Members are built in this order: the preferences need the folder's path, and the toasts need
    // the channels.
    kiveta::testing::TempAppFolders folders;
    Preferences preferences{QDir(folders.root()).filePath(QStringLiteral("prefs.json"))};
    engine::MethodChannels channels;
    Toasts toasts{channels};
    FakePushService push;
    QList<QVariantMap> shown;
};

} // namespace

TEST_F(BackgroundMessageTest, NotifiesWithoutSenderOrTextUnlessTheChatIsMutedOnThisDevice)
{
    // Muted through the same store the handler reads, so the test does not depend on how the list
    // is kept.
    runTask(PinnedMutedStore(preferences).setMuted({QStringLiteral("muted-chat")}, true));
    struct Case
    {
        const char *name;
        QVariantMap message;
        QStringList chats;
    };
    const Case cases[] = {
        {"a chat", forChat(QStringLiteral("chat-1")), {QStringLiteral("chat-1")}},
        {"a muted chat", forChat(QStringLiteral("muted-chat")), {}},
        {"no chat", forChat(std::nullopt), {QString()}},
        {"no data", QVariantMap(), {QString()}},
    };
    for (const Case &c : cases) {
        // Recorded notifications would otherwise add up, and the second case would still show
        // chat-1.
        shown.clear();
        runTask(handleBackgroundMessage(c.message, services(preferences)));
        EXPECT_EQ(shownChats(), c.chats) << c.name;
        for (const QVariantMap &notification : shown) {
            EXPECT_EQ(notification.value(QStringLiteral("title")).toString(),
                      QStringLiteral("Новое сообщение"));
            EXPECT_TRUE(notification.value(QStringLiteral("body")).toString().isEmpty());
        }
    }
    // Four cases give four set-ups. The muted one counts too, since the set-up comes before the
    // mute check.
    EXPECT_EQ(push.initialised, 4) << "the push service is set up for every run";
    EXPECT_TRUE(pushRecords().empty());
}

TEST_F(BackgroundMessageTest, AnUnreadableMutedListMutesNothing)
{
    // Valid JSON, but the value is a string where a list belongs. The new Preferences is built
    // after the file is written, and the chat must still notify.
    QFile file(preferences.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"muted_chats": "not a list"})");
    file.close();
    Preferences unreadable(preferences.path());
    runTask(handleBackgroundMessage(forChat(QStringLiteral("chat-1")), services(unreadable)));
    EXPECT_EQ(shownChats(), QStringList{QStringLiteral("chat-1")});
}

TEST_F(BackgroundMessageTest, AMalformedMessageOrAFailedSetUpIsRecordedUnderPushAndPassedOn)
{
    struct Case
    {
        const char *name;
        QVariantMap message;
        bool pushFails;
        QString kind;
    };
    // The last case names a proper chat, so its failure can come from the set-up alone; the first
    // two fail in chatOf(), after a set-up that succeeded.
    const Case cases[] = {
        {"groupId not a text", forChat(QVariant(42)), false, QStringLiteral("FormatException")},
        {"data not a map", withData(QStringLiteral("chat-1")), false,
         QStringLiteral("FormatException")},
        {"push service down", forChat(QStringLiteral("chat-1")), true,
         QStringLiteral("runtime_error")},
    };
    for (const Case &c : cases) {
        push.failing = c.pushFails;
        // Records of earlier cases stay in the ring, so each case is measured against its own
        // starting count: with one record per case, the third goes from 2 to 3.
        const std::size_t before = pushRecords().size();
        try {
            runTask(handleBackgroundMessage(c.message, services(preferences)));
            // Reached only if the handler returned normally; the error has to arrive here as well
            // as in the ring.
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const std::exception &) {
        }
        const std::vector<CrashRecord> records = pushRecords();
        ASSERT_EQ(records.size(), before + 1) << c.name;
        // The ring keeps the kinds of the errors, never their texts.
        EXPECT_EQ(records.back().error, c.kind) << c.name;
    }
    // In all three cases the error comes before the notification, so nothing may have been shown.
    EXPECT_TRUE(shown.isEmpty());
}
