#pragma once
// A test device's sync engine wired as the session start wires it: the device's identities,
// group engine queue, REST client and native client, over a message store named after the
// account and the device.

#include "app/bridge/core_functions.h"
#include "app/crypto/crypto_test_support.h"
#include "app/crypto/groups_api.h"
#include "app/messaging/sync/sync_engine.h"

namespace kiveta::testing {

inline QCoro::Task<GroupRecord> groupOf(ApiClient &client, QString groupId)
{
    GroupsApi groups(client);
    GroupRecord group = co_await groups.getGroup(std::move(groupId));
    co_return group;
}

inline AccountMessageStore messageStoreOf(TestDevice &device)
{
    return AccountMessageStore(device.userId() + QLatin1Char('-') + device.device().id,
                               device.storage());
}

inline SyncEngineSetup syncEngineSetupOf(TestDevice &device, AccountMessageStore store)
{
    TestDevice *owner = &device;
    return SyncEngineSetup{
        .trustedIdentities = &device.identities(),
        .signatureVerifier = verifySignature,
        .runWithPendingCommits = [owner](GroupRecord group, SyncEngineSetup::CommitTask task) {
            return owner->engine().runInGroupQueue(std::move(group), std::move(task));
        },
        .getGroup = [owner](QString id) { return groupOf(owner->client(), std::move(id)); },
        .mlsClient = &device.mls(),
        .messagesApi = MessagesApi(device.client()),
        .messageStore = std::move(store),
        .ownDeviceId = device.device().id,
        .ownUserId = device.userId(),
    };
}

} // namespace kiveta::testing
