/*
 * Exercises MLS clients for several devices in one process, with the real native core behind them.
 * Each device gets its own state file in a shared temporary directory, and the tests carry key
 * packages, welcomes and ciphertexts between them by hand, in place of a server. The first test
 * walks the working path from an empty group to a decrypted message. The second brings three
 * devices and an outbox into a prepared state and then checks a table of calls that must be
 * refused.
 */
#include "app/bridge/mls_client.h"
#include "app/bridge/native_core_test_support.h"
#include "app/bridge/outbox.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

class MlsClientTest : public ::testing::Test
{
protected:
    void SetUp() override { kiveta::testing::startNativeCoreOnce(); }

    // The seed is the first letter of the name repeated 16 times, so "alice" gets sixteen 'a'
    // bytes and the file mls_state_alice.bin. Device names within a test need different first
    // letters to get different seeds, and must not be empty.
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
        // The package and the signature key have to come from the same device, or commitAdd
        // refuses them.
        const KeyPackageInput bobDevice{runTask(bob.newKeyPackage()),
                                        runTask(bob.signaturePublicKey())};

        // Until the merge, the commit is merely staged, and pendingCommit must return the same
        // commit and epoch as this result.
        const NewMembersCommit added = runTask(alice.commitAdd(groupId, {bobDevice}, {}));
        EXPECT_EQ(runTask(alice.pendingCommit(groupId)),
                  (std::optional<CommitResult>(CommitResult{added.commit, added.epoch})));
        // Must precede the encryption below: the message then belongs to added.epoch, the epoch
        // Bob enters through the welcome.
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

    // A try block instead of EXPECT_THROW, because the text of the error is checked as well.
    try {
        runTask(alice.epochOf(QByteArrayLiteral("no such group")));
        ADD_FAILURE() << "an unknown group has an epoch";
    } catch (const CoreError &error) {
        EXPECT_TRUE(error.message.contains(QStringLiteral("group not found")))
            << error.text().toStdString();
    }
    // The failed lookup must not have created a group under the unknown id.
    EXPECT_EQ(runTask(alice.groupIds()), QList<QByteArray>{groupId});
}

// Every refusal a caller acts on arrives from the library as its reason, with the text it always
// had for logs and people.
TEST_F(MlsClientTest, RefusalsArriveAsTheirReasonsBesideTheirTexts)
{
    const MlsClient alice = open(QStringLiteral("alice"));
    const MlsClient bob = open(QStringLiteral("bob"));
    const MlsClient carol = open(QStringLiteral("carol"));
    const QByteArray group = runTask(alice.createGroup());
    const QByteArray bobKey = runTask(bob.signaturePublicKey());
    const QByteArray carolKey = runTask(carol.signaturePublicKey());
    const KeyPackageInput bobDevice{runTask(bob.newKeyPackage()), bobKey};
    const NewMembersCommit added = runTask(alice.commitAdd(group, {bobDevice}, {}));
    runTask(alice.mergePendingCommit(group));
    runTask(bob.joinFromWelcome(added.welcome));
    // Bob reads this one now, so that the second reading in the table is the one refused.
    const EncryptedMessage read = runTask(alice.encrypt(group, QByteArrayLiteral("one")));
    runTask(bob.decrypt(group, read.ciphertext, QString()));
    // Bob is not in this group; its ciphertext gives him a well-formed message with the wrong
    // group id.
    const QByteArray otherGroup = runTask(alice.createGroup());
    const EncryptedMessage foreign = runTask(alice.encrypt(otherGroup, QByteArrayLiteral("x")));
    // Serves two rows. The commit itself is later passed to decrypt as if it were a message, and
    // merging it puts Alice one epoch ahead of Bob, who never applies it, so "ahead" is unreadable
    // for him.
    const CommitResult update = runTask(alice.selfUpdateCommit(group));
    runTask(alice.mergePendingCommit(group));
    const EncryptedMessage ahead = runTask(alice.encrypt(group, QByteArrayLiteral("two")));
    // Carol's package beside Bob's key: each is valid alone, and the mismatch is what must be
    // refused.
    const KeyPackageInput carolPackageWithBobsKey{runTask(carol.newKeyPackage()), bobKey};
    // Needed for a single row, since entryNotFound comes from an outbox and not from an MLS
    // client.
    const Outbox outbox =
        runTask(openOutbox(m_dir.filePath(QStringLiteral("outbox.bin")), QByteArray(32, '\x21')));

    // The rows run in order on the same clients, so a new row must not change state that a later
    // one relies on. For instance, the last row needs Bob to have no staged commit.
    const struct
    {
        const char *name;
        // The lambdas capture the clients and messages by reference and run in the loop below,
        // while those locals still exist.
        std::function<void()> refused;
        CoreErrorReason reason;
        // A part of the text that must appear in the message. For the unclassified row it is what
        // tells the error apart from others with that reason.
        const char *phrase;
    } cases[] = {
        {"unknown group", [&] { runTask(alice.epochOf(QByteArrayLiteral("none"))); },
         CoreErrorReason::groupNotFound, "group not found"},
        {"missing outbox entry", [&] { runTask(outbox.countRefusal(QStringLiteral("gone"))); },
         CoreErrorReason::entryNotFound, "not found"},
        {"welcome used twice", [&] { runTask(bob.joinFromWelcome(added.welcome)); },
         CoreErrorReason::welcomeAlreadyUsed, "welcome has already been used"},
        {"welcome for another device", [&] { runTask(carol.joinFromWelcome(added.welcome)); },
         CoreErrorReason::noMatchingKeyPackage, "NoMatchingKeyPackage"},
        {"package under another device's key",
         [&] { runTask(alice.commitAdd(group, {carolPackageWithBobsKey}, {})); },
         CoreErrorReason::signatureKeyDiffers, "signature key differs"},
        {"removing a stranger", [&] { runTask(alice.commitRemove(group, {carolKey})); },
         CoreErrorReason::unknownMember, "UnknownMember"},
        {"message of a later epoch",
         [&] { runTask(bob.decrypt(group, ahead.ciphertext, QString())); },
         CoreErrorReason::wrongEpoch, "WrongEpoch"},
        {"message read twice", [&] { runTask(bob.decrypt(group, read.ciphertext, QString())); },
         CoreErrorReason::secretReuse, "SecretReuseError"},
        {"message of another group",
         [&] { runTask(bob.decrypt(group, foreign.ciphertext, QString())); },
         CoreErrorReason::wrongGroupId, "WrongGroupId"},
        {"commit given as a message",
         [&] { runTask(bob.decrypt(group, update.commit, QString())); },
         CoreErrorReason::notApplicationMessage, "expected an application message"},
        {"bytes that are no message",
         [&] { runTask(bob.decrypt(group, QByteArrayLiteral("garbage"), QString())); },
         CoreErrorReason::malformedMessage, "malformed message"},
        {"merge without a pending commit", [&] { runTask(bob.mergePendingCommit(group)); },
         CoreErrorReason::unclassified, "no pending commit"},
    };
    // The checks do not stop the test, so one wrong refusal still lets the remaining rows run, and
    // the row's name in the output shows which failed.
    for (const auto &c : cases) {
        try {
            c.refused();
            ADD_FAILURE() << c.name << ": not refused";
        } catch (const CoreError &error) {
            EXPECT_EQ(error.reason, c.reason) << c.name << ": " << error.text().toStdString();
            EXPECT_TRUE(error.message.contains(QLatin1String(c.phrase)))
                << c.name << ": " << error.text().toStdString();
        }
    }
}
