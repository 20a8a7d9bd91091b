#pragma once
// Anna's computer as a signed-in session holds it, for the tests and benchmarks of the chat
// list: the account's stores, its engines and bundle over a test device, and the home state's
// chat list over them.

#include "app/ui/home/home_chats.h"

#include "app/bridge/core_functions.h"
#include "app/crypto/crypto_test_support.h"
#include "app/crypto/groups_api.h"
#include "app/messaging/sync/sync_engine.h"
#include "app/messaging/sync/sync_engine_test_support.h"
#include "app/session/push_registration.h"

#include <memory>

namespace kiveta::testing {

inline QCoro::Task<SessionBundlePtr> ready(SessionBundlePtr bundle)
{
    co_return bundle;
}

// The device's account signed in on it; the message store is the account's own, so only one
// device of an account per process may be a Home.
struct Home
{
    explicit Home(TestDevice &device_)
        : device(device_)
        , stores(std::make_shared<AccountStores>(device.userId(), device.client(),
                                                 device.preferences(), device.storage(), push))
    {
        auto engine = std::make_shared<GroupEngine>(
            device.mls(), device.userId(), GroupsApi(device.client()), DevicesApi(device.client()),
            device.identities(), verifySignature);
        TestDevice *owner = &device;
        auto sync = std::make_shared<SyncEngine>(SyncEngineSetup{
            .trustedIdentities = &device.identities(),
            .signatureVerifier = verifySignature,
            .runWithPendingCommits =
                [engine](GroupRecord group, SyncEngineSetup::CommitTask task) {
                    return engine->runInGroupQueue(std::move(group), std::move(task));
                },
            .getGroup = [owner](QString id) { return groupOf(owner->client(), std::move(id)); },
            .mlsClient = &device.mls(),
            .messagesApi = MessagesApi(device.client()),
            .messageStore = stores->messages,
            .ownDeviceId = device.device().id,
            .ownUserId = device.userId(),
        });
        // The test device owns the native client.
        const std::shared_ptr<const MlsClient> mls(std::shared_ptr<void>(), &device.mls());
        bundle = std::make_shared<const SessionBundle>(SessionBundle{stores,
                                                                     mls,
                                                                     device.device(),
                                                                     std::nullopt,
                                                                     engine,
                                                                     sync,
                                                                     nullptr,
                                                                     nullptr,
                                                                     {},
                                                                     false,
                                                                     std::nullopt});

        HomeChatsSetup setup;
        setup.accountId = device.userId();
        setup.preferences = &device.preferences();
        setup.storage = device.storage();
        setup.sessionBundle = [this] { return ready(bundle); };
        setup.mergeLayout = [this] { ++merges; };
        // Only the fetched-group announcement retries a waiting chat here.
        setup.chatRetryDelay = std::chrono::minutes(10);
        chats = std::make_unique<HomeChats>(std::move(setup));
        chats->followSyncEngine(*sync);
    }

    GroupRecord listed(const QString &id) const
    {
        // An empty record when the list lacks the chat, which no check of a test takes for it.
        return findById(*chats->state().groups, id).value_or(GroupRecord{});
    }
    QString lastText(const QString &id) const
    {
        return chats->state().lastMessages.value(id).payload.text;
    }

    TestDevice &device;
    DesktopPushProvider push;
    std::shared_ptr<AccountStores> stores;
    SessionBundlePtr bundle;
    std::unique_ptr<HomeChats> chats;
    int merges = 0;
};

} // namespace kiveta::testing
