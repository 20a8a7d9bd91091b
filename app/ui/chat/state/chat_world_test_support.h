#pragma once
// Anna's computer with her direct chat with Boris against the local backend, for the tests of
// the chat screen and its state: Boris writes from a device of his own, and Anna's realtime
// connection runs over a session store of its own.

#include "app/messaging/sync/sync_engine_test_support.h"
#include "app/server/realtime_client.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"
#include "app/ui/chat/state/chat_screen_params.h"
#include "app/ui/home/chat_screen_params_builder.h"
#include "app/ui/home/home_chats_test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace kiveta::testing {

inline constexpr int kWaitMs = 15000;

// Boris's device writing into the chat: its own message store and sync engine.
struct Writer
{
    explicit Writer(TestDevice &device_)
        : device(device_)
        , store(messageStoreOf(device_))
        , engine(syncEngineSetupOf(device_, store))
    {}

    void send(const QString &groupId, const QString &body)
    {
        MessagePayload payload;
        payload.text = body;
        runTask(engine.send(runTask(groupOf(device.client(), groupId)), payload));
    }

    TestDevice &device;
    AccountMessageStore store;
    SyncEngine engine;
};

// Anna's computer with the direct chat Boris wrote `count` messages into.
struct ChatWorld
{
    explicit ChatWorld(int count)
    {
        chatId = runTask(boris.device().engine().createDirectChat(anna.userId())).group.id;
        for (int index = 1; index <= count; ++index)
            writer.send(chatId, QStringLiteral("Сообщение %1").arg(index));
        EXPECT_TRUE(runTask(home.chats->refreshChatList()));
    }

    ChatScreenParams params(RealtimeClient *realtime = nullptr)
    {
        ChatScreenServices services;
        services.bundle = home.bundle;
        services.realtime = realtime;
        services.onUnreadChanged = [this](const QString &) { ++unreadReports; };
        return chatScreenParams(services, *home.chats, home.listed(chatId));
    }

    // The messages this computer holds of the chat after a fetch.
    QList<Message> fetched()
    {
        runTask(home.bundle->syncEngine->fetchGroup(home.listed(chatId)));
        return runTask(home.bundle->syncEngine->messagesOf(chatId));
    }

    CursorMap cursors() const { return home.stores->topicCursors.topicCursorOf(chatId); }

    void injectMessagesFault(int status)
    {
        const nlohmann::json fault = {{"path", QStringLiteral("/groups/%1/messages").arg(chatId).toStdString()},
                                      {"method", "GET"},
                                      {"status", status},
                                      {"count", 3}};
        ASSERT_EQ(backend.call("POST", QStringLiteral("/_test/faults"), fault).status, 200);
    }

    BackendFixture backend;
    TestPerson anna{backend};
    TestPerson boris{backend};
    Writer writer{boris.device()};
    Home home{anna.device()};
    QString chatId;
    int unreadReports = 0;
};

// Anna's realtime connection, over a session store of its own.
struct Realtime
{
    Realtime(const Session &session, const QUrl &baseUrl)
        : storage(freshSecureStorage())
        , preferences(QDir(folder.path()).filePath(QStringLiteral("realtime.json")))
        , sessions(storage, preferences)
    {
        runTask(sessions.replaceSession(session));
        client = std::make_unique<RealtimeClient>(sessions, baseUrl);
        client->connect();
    }
    ~Realtime() { runTask(storage.remove(SessionStore::kEntry)); }

    QTemporaryDir folder;
    SecureStorage storage;
    Preferences preferences;
    SessionStore sessions;
    std::unique_ptr<RealtimeClient> client;
};

} // namespace kiveta::testing
