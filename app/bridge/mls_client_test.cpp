#include "app/bridge/mls_client.h"
#include "app/bridge/native_core_test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

class MlsClientTest : public ::testing::Test
{
protected:
    void SetUp() override { kiveta::testing::startNativeCoreOnce(); }

    MlsClient open(const QString &device) const
    {
        return runTask(openMlsClient(QByteArray(16, device.at(0).toLatin1()),
                                     m_dir.filePath(QStringLiteral("mls_state_%1.bin").arg(device)),
                                     QByteArray(32, '\x31')));
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(MlsClientTest, TwoDevicesFormAGroupAndExchangeAMessageThroughTheBridge)
{
    const MlsClient alice = open(QStringLiteral("alice"));
    const QByteArray groupId = runTask(alice.createGroup());
    const QByteArray aliceKey = runTask(alice.signaturePublicKey());
    {
        const MlsClient bob = open(QStringLiteral("bob"));
        const KeyPackageInput bobDevice{runTask(bob.newKeyPackage()),
                                        runTask(bob.signaturePublicKey())};

        const NewMembersCommit added = runTask(alice.commitAdd(groupId, {bobDevice}, {}));
        EXPECT_EQ(runTask(alice.pendingCommit(groupId)),
                  (std::optional<CommitResult>(CommitResult{added.commit, added.epoch})));
        runTask(alice.mergePendingCommit(groupId));
        EXPECT_EQ(runTask(alice.epochOf(groupId)), added.epoch);
        EXPECT_EQ(runTask(alice.pendingCommit(groupId)), std::nullopt);

        EXPECT_EQ(runTask(bob.joinFromWelcome(added.welcome)), groupId);
        EXPECT_EQ(runTask(bob.leavesOf(groupId)).size(), 2);

        const EncryptedMessage sent = runTask(alice.encrypt(groupId, QByteArrayLiteral("привет")));
        EXPECT_EQ(sent.epoch, added.epoch);
        const DecryptedMessage received =
            runTask(bob.decrypt(groupId, sent.ciphertext, QStringLiteral("g1|7")));
        EXPECT_EQ(received.plaintext, QByteArrayLiteral("привет"));
        EXPECT_EQ(received.senderKey, std::optional<QByteArray>(aliceKey));
        EXPECT_EQ(received.epoch, added.epoch);
    }

    try {
        runTask(alice.epochOf(QByteArrayLiteral("no such group")));
        ADD_FAILURE() << "an unknown group has an epoch";
    } catch (const CoreError &error) {
        EXPECT_TRUE(error.message.contains(QStringLiteral("group not found")))
            << error.text().toStdString();
    }
    EXPECT_EQ(runTask(alice.groupIds()), QList<QByteArray>{groupId});
}
