// MlsClient through its public operations, on real state files in a temporary folder.
#include "mls_client.h"

#include "codec.h"
#include "crypto_primitives.h"
#include "errors.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace kiveta::mls {
namespace {

namespace fs = std::filesystem;

// The state file with its write-ahead log.
Bytes fileBytes(const fs::path &path)
{
    // A write may still sit in the log before it reaches the main file, so both are read. A log
    // that does not exist adds no bytes.
    Bytes out;
    for (const auto &file : {path.string(), path.string() + "-wal"}) {
        std::ifstream in(file, std::ios::binary);
        out.insert(out.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

// One client together with what it needs to be opened again: seed, key and path outlive the
// client, so a second open() acts as a restart of the same device.
struct Device
{
    Bytes seed = primitives::randomBytes(16);
    Bytes key = primitives::randomBytes(32);
    fs::path path;
    std::unique_ptr<MlsClient> client;

    void open()
    {
        // The old client has to be gone before the file is opened again. Assignment alone would
        // evaluate open() first and have two clients on one state file.
        client.reset();
        client = MlsClient::open(seed, path.string(), key);
    }
    // Lets a test write alice->encrypt() for the client, while alice.open() and alice.key still
    // reach the device itself.
    MlsClient *operator->() const { return client.get(); }
};

// Gives each test three opened devices in a folder of its own. Devices are fixture members, so no
// state passes from one test to the next.
class MlsClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The random suffix keeps test processes that run at the same time out of each other's
        // folders.
        m_dir =
            fs::temp_directory_path() / ("mls_client_test_" + toHex(primitives::randomBytes(6)));
        fs::create_directories(m_dir);
        for (auto *d : {&alice, &bob, &carol}) {
            d->path = m_dir / ("mls_state_" + std::to_string(m_next++) + ".bin");
            d->open();
        }
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Makes a new key package on each call, so the package has its private part in d's state and d
    // must be the device that later joins.
    KeyPackageInput packageOf(Device &d) { return {d->newKeyPackage(), d->signaturePublicKey()}; }

    // Alice creates a group and adds Bob and Carol in one commit.
    Bytes threeMembers()
    {
        const auto group = alice->createGroup();
        const auto added = alice->commitAdd(group, {packageOf(bob), packageOf(carol)});
        // The commit stays pending until it is merged. Without this step Alice would remain in
        // epoch 0 while Bob and Carol join in epoch 1.
        alice->mergePendingCommit(group);
        EXPECT_EQ(bob->joinFromWelcome(added.welcome), group);
        EXPECT_EQ(carol->joinFromWelcome(added.welcome), group);
        EXPECT_EQ(added.epoch, 1u);
        return group;
    }

    // Passes only if fn throws an MlsError whose text contains phrase. Another exception type is
    // not caught here and fails the test through the framework.
    static void expectError(const std::function<void()> &fn, const std::string &phrase)
    {
        try {
            fn();
            ADD_FAILURE() << "no error, expected " << phrase;
        } catch (const MlsError &e) {
            EXPECT_NE(std::string(e.what()).find(phrase), std::string::npos)
                << e.what() << " does not contain " << phrase;
        }
    }

    Device alice, bob, carol;

private:
    fs::path m_dir;
    int m_next = 0;
};

TEST_F(MlsClientTest, ThreeMembersExchangeMessagesAndSurviveRemovalAndRestart)
{
    const auto group = threeMembers();
    // Three senders with two receivers each give six decryptions, so each member's sending and
    // receiving keys are tried against both others.
    for (auto *from : {&alice, &bob, &carol}) {
        const auto sent = (*from)->encrypt(group, toBytes("hello"));
        for (auto *to : {&alice, &bob, &carol}) {
            if (to == from)
                continue;
            const auto got = (*to)->decrypt(group, sent.ciphertext, "");
            EXPECT_EQ(got.plaintext, toBytes("hello"));
            EXPECT_EQ(got.senderKey, (*from)->signaturePublicKey());
            EXPECT_EQ(got.epoch, 1u);
        }
    }
    EXPECT_EQ(alice->leavesOf(group).size(), 3u);

    const auto removal = alice->commitRemove(group, {carol->signaturePublicKey()});
    alice->mergePendingCommit(group);
    bob->applyCommit(group, removal.commit);
    // Carol accepts the commit that removes her without an error, but it gives her no keys for
    // epoch 2, which is why her decrypt below ends in WrongEpoch.
    carol->applyCommit(group, removal.commit);
    EXPECT_EQ(bob->epochOf(group), 2u);
    EXPECT_EQ(alice->leavesOf(group), bob->leavesOf(group));
    EXPECT_EQ(alice->leavesOf(group).size(), 2u);

    const auto after = alice->encrypt(group, toBytes("without carol"));
    EXPECT_EQ(bob->decrypt(group, after.ciphertext, "").plaintext, toBytes("without carol"));
    expectError([&] { carol->decrypt(group, after.ciphertext, ""); }, "WrongEpoch");

    // A restart reads the state back; the ratchet continues without reusing a generation.
    const auto next = alice->encrypt(group, toBytes("before restart"));
    alice.open();
    bob.open();
    const auto resumed = alice->encrypt(group, toBytes("after restart"));
    // If the counter were not stored, the message after the restart would take a generation
    // already used, and with it the same key and nonce.
    EXPECT_EQ(resumed.generation, next.generation + 1);
    EXPECT_EQ(bob->decrypt(group, next.ciphertext, "").plaintext, toBytes("before restart"));
    EXPECT_EQ(bob->decrypt(group, resumed.ciphertext, "").plaintext, toBytes("after restart"));
    EXPECT_EQ(alice->groupIds(), std::vector<Bytes>{group});
}

TEST_F(MlsClientTest, RefusedMessagesLeaveTheStateUnchanged)
{
    const auto group = threeMembers();
    // Bob is a member of this group too, so the "other group" case gets past the group lookup and
    // fails on the group id inside the message.
    const auto other = bob->createGroup();
    const auto sent = alice->encrypt(group, toBytes("once"));
    bob->decrypt(group, sent.ciphertext, "");

    // A fresh message rather than a changed copy of the first: its generation is unused, so the
    // refusal comes from the authentication tag and not from the replay check.
    auto tampered = alice->encrypt(group, toBytes("tampered")).ciphertext;
    tampered[tampered.size() - 3] ^= 1;
    const auto truncated = Bytes(sent.ciphertext.begin(), sent.ciphertext.end() - 5);
    // Carol moves to epoch 2 while Bob stays in epoch 1. Her commit serves as the handshake
    // message, and her next message as one from an epoch Bob has not reached.
    const auto selfUpdate = carol->selfUpdateCommit(group).commit;
    carol->mergePendingCommit(group);
    const auto future = carol->encrypt(group, toBytes("epoch 2")).ciphertext;
    // The decrypt above is written now, so only a refused call below could change the file.
    bob->dropHeldKeys({});

    const struct
    {
        const char *name;
        Bytes group;
        Bytes message;
        const char *phrase;
    } cases[] = {
        {"replay", group, sent.ciphertext, "SecretReuseError"},
        {"tampered", group, tampered, "AeadError"},
        {"truncated", group, truncated, "malformed message"},
        {"garbage", group, toBytes("not mls at all"), "malformed message"},
        {"handshake", group, selfUpdate, "expected an application message"},
        {"future epoch", group, future, "WrongEpoch"},
        {"other group", other, sent.ciphertext, "WrongGroupId"},
        {"unknown group", toBytes("nope"), sent.ciphertext, "group not found"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto stateBefore = bob->stateBytes();
        const auto fileBefore = fileBytes(bob.path);
        // The label asks decrypt to hold the message key. A refused call that stored it anyway
        // would show up in heldKeys() below.
        expectError([&] { bob->decrypt(c.group, c.message, "g1|7"); }, c.phrase);
        EXPECT_EQ(bob->stateBytes(), stateBefore);
        EXPECT_EQ(fileBytes(bob.path), fileBefore);
        EXPECT_TRUE(bob->heldKeys().empty());
    }

    // A sender index that wraps when doubled to a node index must not pass for leaf 0.
    auto wrapped = deserialize<MlsMessage>(selfUpdate);
    // Doubling 0x80000000 gives 0x100000000, whose low 32 bits are 0, the node of leaf 0, where
    // Alice sits as creator of the group.
    std::get<PublicMessage>(wrapped.body).content.sender.index = 0x80000000u;
    auto forged = selfUpdate;
    // One flipped bit leaves the length as it was, so the commit still parses and has to be
    // refused for its content.
    forged[forged.size() - 40] ^= 1;
    const struct
    {
        const char *name;
        Bytes commit;
        const char *phrase;
    } commits[] = {
        {"truncated", Bytes(selfUpdate.begin(), selfUpdate.end() - 1), "malformed message"},
        {"application", sent.ciphertext, "expected a handshake message"},
        {"forged", forged, "InvalidSignature"},
        {"wrapped sender", serialize(wrapped), "UnknownMember"},
    };
    for (const auto &c : commits) {
        SCOPED_TRACE(c.name);
        const auto stateBefore = bob->stateBytes();
        const auto fileBefore = fileBytes(bob.path);
        expectError([&] { bob->applyCommit(group, c.commit); }, c.phrase);
        EXPECT_EQ(bob->stateBytes(), stateBefore);
        EXPECT_EQ(fileBytes(bob.path), fileBefore);
    }
    // The genuine commit and the message refused earlier as a future epoch now go through, so the
    // refusals used up nothing that Bob still needs.
    bob->applyCommit(group, selfUpdate);
    EXPECT_EQ(bob->decrypt(group, future, "").plaintext, toBytes("epoch 2"));
}

TEST_F(MlsClientTest, OutOfOrderAndPastEpochMessagesDecrypt)
{
    const auto group = threeMembers();
    std::vector<EncryptedMessage> sent;
    for (int i = 0; i < 4; ++i)
        sent.push_back(bob->encrypt(group, toBytes(std::to_string(i))));
    // Opening message 3 first moves the ratchet past 0, 1 and 2, whose keys must be kept for their
    // late arrival.
    EXPECT_EQ(alice->decrypt(group, sent[3].ciphertext, "").plaintext, toBytes("3"));
    EXPECT_EQ(alice->decrypt(group, sent[1].ciphertext, "").plaintext, toBytes("1"));

    // Epochs move on; the late messages of epoch 1 still open for a few epochs, then not.
    for (int i = 0; i < 2; ++i) {
        // Two updates take the group from epoch 1 to 3, so message 0 is opened two epochs late.
        const auto update = alice->selfUpdateCommit(group);
        alice->mergePendingCommit(group);
        bob->applyCommit(group, update.commit);
    }
    EXPECT_EQ(alice->decrypt(group, sent[0].ciphertext, "").plaintext, toBytes("0"));
    for (int i = 0; i < 5; ++i) {
        // Five more updates lead from epoch 3 to 8. Message 2 is then seven epochs old, and since
        // it was never opened, the refusal is due to its age and not to reuse.
        const auto update = bob->selfUpdateCommit(group);
        bob->mergePendingCommit(group);
        alice->applyCommit(group, update.commit);
    }
    expectError([&] { alice->decrypt(group, sent[2].ciphertext, ""); }, "NoPastEpochData");
    const auto now = bob->encrypt(group, toBytes("current"));
    EXPECT_EQ(alice->decrypt(group, now.ciphertext, "").epoch, 8u);
}

TEST_F(MlsClientTest, HeldKeysDecryptAgainUntilDropped)
{
    const auto group = threeMembers();
    const auto sent = bob->encrypt(group, toBytes("keep me"));
    // The third argument is the label under which the message key is held; the other tests mostly
    // pass an empty one and hold nothing.
    alice->decrypt(group, sent.ciphertext, "g1|7");
    EXPECT_EQ(alice->heldKeys(), std::vector<std::string>{"g1|7"});

    // Held across a restart and an epoch change.
    alice.open();
    const auto update = alice->selfUpdateCommit(group);
    alice->mergePendingCommit(group);
    // A second decrypt of the same message works only through the held key. Once the key is
    // dropped, the same ciphertext is refused as reuse.
    EXPECT_EQ(alice->decrypt(group, sent.ciphertext, "g1|7").plaintext, toBytes("keep me"));

    alice->dropHeldKeys({"g1|7"});
    EXPECT_TRUE(alice->heldKeys().empty());
    expectError([&] { alice->decrypt(group, sent.ciphertext, ""); }, "SecretReuseError");

    // Encrypted before Bob applies the update, so Alice, already in epoch 2, opens it as a message
    // of epoch 1 and still holds its key.
    const auto again = bob->encrypt(group, toBytes("again"));
    bob->applyCommit(group, update.commit);
    alice->decrypt(group, again.ciphertext, "g1|8");
    // Forgetting the group must take its held keys along, or they would outlast the group they
    // belong to.
    alice->forgetGroup(group);
    EXPECT_TRUE(alice->heldKeys().empty());
    expectError([&] { alice->epochOf(group); }, "group not found");
}

TEST_F(MlsClientTest, PendingCommitLifecycle)
{
    const auto group = threeMembers();
    EXPECT_FALSE(alice->pendingCommit(group).has_value());
    // Zero stands for no self-update yet; the merged commit that added the members does not count
    // as one.
    EXPECT_EQ(alice->lastSelfUpdateAt(group), 0u);

    const auto mine = alice->selfUpdateCommit(group);
    // Creating a commit only stores it. The epoch stays at 1 until the commit is merged, here by
    // applyCommit.
    EXPECT_EQ(alice->pendingCommit(group)->commit, mine.commit);
    EXPECT_EQ(alice->epochOf(group), 1u);
    // The server returns our own commit: it merges instead of failing.
    alice->applyCommit(group, mine.commit);
    EXPECT_EQ(alice->epochOf(group), 2u);
    EXPECT_FALSE(alice->pendingCommit(group).has_value());
    EXPECT_GT(alice->lastSelfUpdateAt(group), 0u);
    bob->applyCommit(group, mine.commit);
    carol->applyCommit(group, mine.commit);

    // Bob wins the race for epoch 2: Alice's pending commit is dropped.
    alice->selfUpdateCommit(group);
    // Both commits start from epoch 2, and only one can lead to epoch 3. Applying Bob's makes
    // Alice's obsolete.
    const auto winner = bob->selfUpdateCommit(group);
    bob->mergePendingCommit(group);
    alice->applyCommit(group, winner.commit);
    EXPECT_FALSE(alice->pendingCommit(group).has_value());
    // Clearing is allowed when nothing is pending, whereas merging without a pending commit is an
    // error.
    alice->clearPendingCommit(group);
    EXPECT_EQ(alice->epochOf(group), 3u);
    expectError([&] { alice->mergePendingCommit(group); }, "no pending commit");
    // Bob's commit was built on epoch 2 and Alice is now in epoch 3, so a second delivery is
    // refused.
    expectError([&] { alice->applyCommit(group, winner.commit); }, "WrongEpoch");

    const auto msg = alice->encrypt(group, toBytes("in sync"));
    EXPECT_EQ(bob->decrypt(group, msg.ciphertext, "").plaintext, toBytes("in sync"));
}

TEST_F(MlsClientTest, AddAndJoinChecks)
{
    const auto group = alice->createGroup();
    auto wrongKey = packageOf(bob);
    // The package itself is valid. The mismatch lies between the key inside it and the key the
    // caller expects for that device.
    wrongKey.signatureKey = carol->signaturePublicKey();
    expectError([&] { alice->commitAdd(group, {wrongKey}); }, "differs from the device's");
    auto tampered = packageOf(bob);
    tampered.keyPackage[tampered.keyPackage.size() - 70] ^= 1;
    expectError([&] { alice->commitAdd(group, {tampered}); }, "InvalidSignature");
    // Neither refused add may leave a commit behind that a later merge would pick up.
    EXPECT_FALSE(alice->pendingCommit(group).has_value());

    const auto lastResort = bob->newLastResortKeyPackage();
    const auto added = alice->commitAdd(group, {{lastResort, bob->signaturePublicKey()}});
    alice->mergePendingCommit(group);
    expectError([&] { carol->joinFromWelcome(added.welcome); }, "NoMatchingKeyPackage");
    bob->joinFromWelcome(added.welcome);
    // The same welcome is refused the second time, although the last-resort package behind it
    // remains usable, as the second group shows.
    expectError([&] { bob->joinFromWelcome(added.welcome); }, "welcome has already been used");

    // The last-resort package serves a second group too.
    const auto second = carol->createGroup();
    const auto again = carol->commitAdd(second, {{lastResort, bob->signaturePublicKey()}});
    carol->mergePendingCommit(second);
    // The welcome is for the second group, not the one to be replaced. The refusal must not use it
    // up, because the next line joins with it.
    expectError([&] { bob->rejoinFromWelcome(group, again.welcome); }, "WrongGroupId");
    EXPECT_EQ(bob->joinFromWelcome(again.welcome), second);
    EXPECT_EQ(bob->groupIds().size(), 2u);
}

TEST_F(MlsClientTest, RejoinReplacesAStaleGroup)
{
    const auto group = threeMembers();
    const auto removal = alice->commitRemove(group, {carol->signaturePublicKey()});
    alice->mergePendingCommit(group);
    bob->applyCommit(group, removal.commit);
    const auto readd = alice->commitAdd(group, {packageOf(carol)});
    alice->mergePendingCommit(group);
    bob->applyCommit(group, readd.commit);
    // Carol applied neither commit: the removal made epoch 2 and the re-add epoch 3, while her own
    // state still stands at 1.
    EXPECT_EQ(carol->epochOf(group), 1u);
    carol->rejoinFromWelcome(group, readd.welcome);
    EXPECT_EQ(carol->epochOf(group), 3u);
    // Alice being able to open this shows that Carol shares the current secrets and does not
    // merely report the right epoch.
    const auto msg = carol->encrypt(group, toBytes("back"));
    EXPECT_EQ(alice->decrypt(group, msg.ciphertext, "").senderKey, carol->signaturePublicKey());
}

TEST_F(MlsClientTest, SealedReceiptsAndPlaces)
{
    const auto group = threeMembers();
    // Bound into the seal when given: the same bytes are needed to open it, and other bytes end in
    // AeadError.
    const auto extra = primitives::randomBytes(32);
    const auto receipt = bob->sealReceipt(group, toBytes("read up to 9"), extra);
    const auto place = bob->sealReceipt(group, toBytes("48.1,11.5"), std::nullopt);
    // Moves Alice to epoch 2, so what Bob sealed in epoch 1 has to be opened with the secrets of a
    // past epoch.
    const auto update = alice->selfUpdateCommit(group);
    alice->mergePendingCommit(group);

    EXPECT_EQ(alice->openSealedReceipt(group, bob->signaturePublicKey(), receipt.sealEpoch,
                                       receipt.sealed, extra),
              toBytes("read up to 9"));
    EXPECT_EQ(
        alice->openSealedPlace(group, bob->signaturePublicKey(), place.sealEpoch, place.sealed),
        toBytes("48.1,11.5"));
    expectError(
        [&] {
            alice->openSealedReceipt(group, bob->signaturePublicKey(), receipt.sealEpoch,
                                     receipt.sealed, primitives::randomBytes(32));
        },
        "AeadError");
    expectError(
        [&] {
            // Carol is a member, so her key is found, but the signature is Bob's. The random key
            // in the next check already fails at the member lookup.
            alice->openSealedPlace(group, carol->signaturePublicKey(), place.sealEpoch,
                                   place.sealed);
        },
        "InvalidSignature");
    expectError(
        [&] {
            alice->openSealedPlace(group, primitives::randomBytes(32), place.sealEpoch,
                                   place.sealed);
        },
        "UnknownMember");
    expectError([&] { alice->openSealedPlace(group, bob->signaturePublicKey(), 7, place.sealed); },
                "NoPastEpochData");
}

TEST_F(MlsClientTest, ConcurrentCallsAreSerialised)
{
    const auto group = threeMembers();
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes to its own element and the vector never
    // grows under them.
    std::vector<EncryptedMessage> sent(8);
    for (std::size_t i = 0; i < sent.size(); ++i)
        threads.emplace_back([&, i] { sent[i] = alice->encrypt(group, toBytes("parallel")); });
    for (auto &t : threads)
        t.join();
    // A set drops duplicates, so eight entries mean that no two threads were given the same
    // generation.
    std::set<std::uint32_t> generations;
    for (const auto &s : sent) {
        generations.insert(s.generation);
        EXPECT_EQ(bob->decrypt(group, s.ciphertext, "").plaintext, toBytes("parallel"));
    }
    EXPECT_EQ(generations.size(), sent.size());
}

TEST_F(MlsClientTest, StateFileNeedsItsKey)
{
    const auto group = alice->createGroup();
    alice.key = primitives::randomBytes(32);
    // open() closes the old client before it tries the file, so after this failure alice holds no
    // client and must not be used through the arrow.
    expectError([&] { alice.open(); }, "does not open with this key");
    // The seed is 32 bytes long here instead of 16, and the changed path keeps this check apart
    // from Alice's existing file.
    expectError([&] { MlsClient::open(Bytes(32, 1), (alice.path.string() + "x"), alice.key); },
                "identity seed must be 16 bytes");
    EXPECT_FALSE(group.empty());
}

} // namespace
} // namespace kiveta::mls
