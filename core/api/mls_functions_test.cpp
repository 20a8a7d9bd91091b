/*
 * Drives the MLS functions through the library's call interface as a host would, with up to three
 * devices that each have their own state file. The fixture opens and closes the devices, and its
 * call helper feeds the variants that expect a decoded result, an empty success or an error text.
 * Strong counts are checked at every open and close, so a call that leaks or over-releases a count
 * fails the test that made it. The tests cover record encoding, a group's life from creation to
 * removal, persistence across reopening, refusals, panics and concurrent calls.
 */
#include "api/mls_records.h"
#include "kiveta_core.h"
#include "kiveta_core_interface.h"
#include "testing/core_client.h"
#include "testing/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

namespace kiveta::core {
namespace {

using testing::arguments;
using testing::CoreClient;
using testing::Reply;
namespace iface = kiveta::core_interface;
using F = iface::FunctionId;

using NewMembersCommit = NewMembersCommitRecord<Bytes>;
using DecryptedMessage = DecryptedMessageRecord<Bytes>;
using EncryptedMessage = EncryptedMessageRecord<Bytes>;
using CommitResult = CommitResultRecord<Bytes>;
using KeyPackageInput = KeyPackageInputRecord<Bytes>;
using SealedItem = SealedItemRecord<Bytes>;
using ByteList = std::vector<Bytes>;

Bytes text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

Bytes randomBytes(std::size_t size)
{
    Bytes out(size);
    randombytes_buf(out.data(), out.size());
    return out;
}

// Reverses the registry's cast, for replies carry a handle as a number while the C exports take a
// pointer.
void *address(std::uint64_t handle)
{
    return reinterpret_cast<void *>(handle);
}

// Seed, key and path stay here after a close, so the same device can be opened again on its old
// state. A handle of 0 means the device is not open.
struct Device
{
    Bytes seed = randomBytes(16);
    Bytes key = randomBytes(32);
    std::string path;
    std::uint64_t handle = 0;
};

class MlsFunctionsTest : public ::testing::Test
{
protected:
    // The panic log is shared by the whole process, so whatever earlier tests left is collected
    // and discarded here. Otherwise panics() could not be compared with an exact list.
    void SetUp() override { m_client.call(F::TakeNativePanics); }
    void TearDown() override
    {
        // Clients still open are closed while m_dir exists, since the fixture's members are
        // destroyed only after TearDown. The handle test skips devices that were never opened or
        // were closed by the test itself.
        for (Device *d : {&alice, &bob, &carol})
            if (d->handle)
                close(*d);
    }

    void open(Device &d, const std::string &name)
    {
        // Stored in the device so that the overload without a name can reopen the same file later.
        d.path = m_dir.file("mls_state_" + name + ".bin");
        open(d);
    }
    void open(Device &d)
    {
        d.handle =
            m_client.openHandle(F::OpenMlsClient, arguments(d.seed, d.path, d.key));
        // A new handle starts with the one count that add() gave it.
        ASSERT_EQ(kvc_strong_count(address(d.handle)), 1);
    }
    // Releases the handle's own count, which is the last one once its calls have finished.
    void close(Device &d)
    {
        // Also proves that each earlier call gave back the count it was handed: a single leaked
        // one would make this 2.
        EXPECT_EQ(kvc_strong_count(address(d.handle)), 1);
        kvc_mls_client_release(address(d.handle));
        EXPECT_EQ(kvc_strong_count(address(d.handle)), 0);
        d.handle = 0;
    }

    // Calls with the client as the host does: one count for the library per call.
    template<typename... Ts>
    Reply call(F function, const Device &d, const Ts &...rest)
    {
        // The library gives up one count when a call ends. Without this retain that would be the
        // handle's own count, and the client would be gone after its first call.
        kvc_mls_client_retain(address(d.handle));
        return m_client.call(std::int32_t(function), arguments(d.handle, rest...));
    }
    // A call that must succeed, its result decoded as T.
    template<typename T, typename... Ts>
    T ok(F function, const Device &d, const Ts &...rest)
    {
        Reply reply = call(function, d, rest...);
        // Action 0 is a success, 1 a CoreError and 3 a panic. The text is read only when the
        // action is not 0, as a success carries a value instead.
        EXPECT_EQ(reply.action, 0)
            << int(function) << ": " << (reply.action != 0 ? reply.text() : "");
        // A failed call yields an empty T, so the test goes on and reports the failure without
        // decoding an error as a value.
        return reply.action == 0 ? reply.value<T>() : T{};
    }
    template<typename... Ts>
    void done(F function, const Device &d, const Ts &...rest)
    {
        Reply reply = call(function, d, rest...);
        EXPECT_EQ(reply.action, 0)
            << int(function) << ": " << (reply.action != 0 ? reply.text() : "");
        // Functions without a result must answer with no bytes at all, not with an encoded empty
        // value.
        EXPECT_TRUE(reply.payload.empty());
    }
    // The CoreError text of a call that must fail.
    template<typename... Ts>
    std::string error(F function, const Device &d, const Ts &...rest)
    {
        Reply reply = call(function, d, rest...);
        EXPECT_EQ(reply.action, 1) << int(function);
        return reply.action == 1 ? reply.text() : "";
    }

    Bytes signatureKey(const Device &d) { return ok<Bytes>(F::MlsClientSignaturePublicKey, d); }
    KeyPackageInput packageOf(const Device &d)
    {
        // Pairs a fresh key package with the signature key of the same device. commitAdd refuses a
        // pair that does not belong together, which the refusal test provokes by swapping the key.
        return {ok<Bytes>(F::MlsClientNewKeyPackage, d), signatureKey(d)};
    }
    // Alice creates a group and adds Bob; both are at epoch 1.
    Bytes pair()
    {
        Bytes group = ok<Bytes>(F::MlsClientCreateGroup, alice);
        // Until the merge below, Alice is still at epoch 0 with this commit pending. The welcome
        // already belongs to epoch 1, so after the merge both sides agree.
        auto added = ok<NewMembersCommit>(F::MlsClientCommitAdd, alice, group,
                                          std::vector<KeyPackageInput>{packageOf(bob)}, ByteList{});
        done(F::MlsClientMergePendingCommit, alice, group);
        EXPECT_EQ(ok<Bytes>(F::MlsClientJoinFromWelcome, bob, added.welcome), group);
        return group;
    }
    std::vector<std::string> panics()
    {
        return m_client.call(F::TakeNativePanics).value<std::vector<std::string>>();
    }

    CoreClient m_client;
    testing::TempDir m_dir;
    Device alice, bob, carol;
};

TEST(MlsRecordsTest, RecordsHaveTheInterfaceFieldOrder)
{
    auto hex = [](const Bytes &bytes) {
        // sodium_bin2hex writes a terminating null, so the buffer needs one character more than
        // the digits, and pop_back removes it again. Two bytes need 5 characters and leave 4.
        std::string out(bytes.size() * 2 + 1, '\0');
        sodium_bin2hex(out.data(), out.size(), bytes.data(), bytes.size());
        out.pop_back();
        return out;
    };
    // Byte strings are a 4-byte little-endian length followed by the bytes, and epochs are 8 bytes
    // little-endian. The first case thus reads 01000000 c1, then 02000000 d1d2, then
    // 0500000000000000. An optional starts with a flag byte: 01 before a sender key, and a lone 00
    // for no sender. The order of the fields is part of the format, so swapping two of them in a
    // record breaks these strings.
    const struct
    {
        const char *name;
        Bytes encoded;
        const char *hex;
    } cases[] = {
        {"NewMembersCommit", encodeToBytes(NewMembersCommit{{0xC1}, {0xD1, 0xD2}, 5}),
         "01000000c102000000d1d20500000000000000"},
        {"DecryptedMessage", encodeToBytes(DecryptedMessage{{0xAA}, Bytes{0xBB}, 7}),
         "01000000aa0101000000bb0700000000000000"},
        {"DecryptedMessage without sender", encodeToBytes(DecryptedMessage{{}, std::nullopt, 1}),
         "00000000000100000000000000"},
        {"EncryptedMessage", encodeToBytes(EncryptedMessage{{0xEE}, 2, 0x80000000u}),
         "01000000ee020000000000000000000080"},
        {"CommitResult", encodeToBytes(CommitResult{{0xC0}, 3}), "01000000c00300000000000000"},
        {"KeyPackageInput", encodeToBytes(KeyPackageInput{{0x01}, {0x02, 0x03}}),
         "010000000102000000"
         "0203"},
        {"SealedItem", encodeToBytes(SealedItem{{0x5E}, 9}), "010000005e0900000000000000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hex(c.encoded), c.hex) << c.name;
}

// Follows a group from its creation through messages in both directions to sealed items, checking
// after each step what both devices see.
TEST_F(MlsFunctionsTest, TwoDevicesFormAGroupAndExchangeMessagesAndReceipts)
{
    open(alice, "a");
    open(bob, "b");
    const Bytes aliceKey = signatureKey(alice);
    const Bytes bobKey = signatureKey(bob);
    EXPECT_EQ(aliceKey.size(), 32u);
    EXPECT_NE(aliceKey, bobKey);

    const Bytes group = ok<Bytes>(F::MlsClientCreateGroup, alice);
    EXPECT_EQ(ok<ByteList>(F::MlsClientGroupIds, alice), ByteList{group});
    // A new group starts at epoch 0, and each merged or applied commit adds one.
    EXPECT_EQ(ok<std::uint64_t>(F::MlsClientEpochOf, alice, group), 0u);
    const KeyPackageInput package = packageOf(bob);
    auto added = ok<NewMembersCommit>(F::MlsClientCommitAdd, alice, group,
                                      std::vector<KeyPackageInput>{package}, ByteList{});
    // The reply names the epoch the commit leads to, not the one it was made in.
    EXPECT_EQ(added.epoch, 1u);
    auto pending = ok<std::optional<CommitResult>>(F::MlsClientPendingCommit, alice, group);
    ASSERT_TRUE(pending.has_value());
    // The pending commit is the very commit that commitAdd returned, byte for byte.
    EXPECT_EQ(pending->commit, added.commit);
    EXPECT_EQ(pending->epoch, 1u);
    done(F::MlsClientMergePendingCommit, alice, group);
    // Compares the raw payload, so an absent commit must be exactly one 0 byte and nothing more.
    EXPECT_EQ(call(F::MlsClientPendingCommit, alice, group).payload, Bytes{0});

    EXPECT_EQ(ok<Bytes>(F::MlsClientJoinFromWelcome, bob, added.welcome), group);
    EXPECT_EQ(ok<std::uint64_t>(F::MlsClientEpochOf, bob, group), 1u);
    auto leaves = ok<ByteList>(F::MlsClientLeavesOf, alice, group);
    // Both devices must list the leaves in the same order. The next check ignores order and looks
    // only at who is in the group.
    EXPECT_EQ(leaves, ok<ByteList>(F::MlsClientLeavesOf, bob, group));
    EXPECT_THAT(leaves, ::testing::UnorderedElementsAre(aliceKey, bobKey));

    // Runs the exchange once in each direction. The third element is the sender's key, which the
    // receiver must report with the message.
    for (auto [from, to, key] : {std::tuple{&alice, &bob, aliceKey}, {&bob, &alice, bobKey}}) {
        auto sent = ok<EncryptedMessage>(F::MlsClientEncrypt, *from, group, text("hello"));
        EXPECT_EQ(sent.epoch, 1u);
        auto got =
            ok<DecryptedMessage>(F::MlsClientDecrypt, *to, group, sent.ciphertext, std::string());
        EXPECT_EQ(got.plaintext, text("hello"));
        EXPECT_EQ(got.senderKey, key);
        EXPECT_EQ(got.epoch, 1u);
    }

    const Bytes extraKey = randomBytes(32);
    auto receipt = ok<SealedItem>(F::MlsClientSealReceipt, bob, group, text("read 7"),
                                  std::optional<Bytes>(extraKey));
    EXPECT_EQ(receipt.sealEpoch, 1u);
    EXPECT_EQ(ok<Bytes>(F::MlsClientOpenSealedReceipt, alice, group, bobKey, receipt.sealEpoch,
                        receipt.sealed, std::optional<Bytes>(extraKey)),
              text("read 7"));
    // The same item without the extra key must fail authentication, so the key really takes part
    // in the sealing and is not just carried along.
    EXPECT_NE(error(F::MlsClientOpenSealedReceipt, alice, group, bobKey, receipt.sealEpoch,
                    receipt.sealed, std::optional<Bytes>())
                  .find("AeadError"),
              std::string::npos);
    // A place is sealed with sealReceipt too, just without an extra key, and is then opened with
    // openSealedPlace.
    auto place = ok<SealedItem>(F::MlsClientSealReceipt, bob, group, text("45.1,7.6"),
                                std::optional<Bytes>());
    EXPECT_EQ(
        ok<Bytes>(F::MlsClientOpenSealedPlace, alice, group, bobKey, place.sealEpoch, place.sealed),
        text("45.1,7.6"));
    // Bob sealed the place, so naming Alice as its sender must fail on the signature even though
    // she is a member of the group.
    EXPECT_NE(
        error(F::MlsClientOpenSealedPlace, alice, group, aliceKey, place.sealEpoch, place.sealed)
            .find("InvalidSignature"),
        std::string::npos);
}

TEST_F(MlsFunctionsTest, CommitsUpdateRemoveAndForget)
{
    open(alice, "a");
    open(bob, "b");
    const Bytes group = pair();
    // Joining through a welcome does not count as a self-update, so the time is still 0.
    EXPECT_EQ(ok<std::uint64_t>(F::MlsClientLastSelfUpdateAt, bob, group), 0u);

    auto update = ok<CommitResult>(F::MlsClientSelfUpdateCommit, bob, group);
    EXPECT_EQ(update.epoch, 2u);
    done(F::MlsClientMergePendingCommit, bob, group);
    const auto now = std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
    // Both times are in milliseconds, so the tolerance is one minute either way. A value in
    // seconds would miss by a factor of 1000.
    EXPECT_NEAR(double(ok<std::uint64_t>(F::MlsClientLastSelfUpdateAt, bob, group)), double(now),
                60'000.0);
    // Bob reached epoch 2 by merging his own commit, while Alice gets there by applying it.
    done(F::MlsClientApplyCommit, alice, group, update.commit);
    EXPECT_EQ(ok<std::uint64_t>(F::MlsClientEpochOf, alice, group), 2u);

    // A commit the server refused is cleared; the epoch stays.
    ok<CommitResult>(F::MlsClientSelfUpdateCommit, alice, group);
    done(F::MlsClientClearPendingCommit, alice, group);
    EXPECT_EQ(call(F::MlsClientPendingCommit, alice, group).payload, Bytes{0});
    EXPECT_EQ(ok<std::uint64_t>(F::MlsClientEpochOf, alice, group), 2u);

    auto removal =
        ok<CommitResult>(F::MlsClientCommitRemove, alice, group, ByteList{signatureKey(bob)});
    // The commit cleared above used up no epoch number, so the removal leads from 2 to 3.
    EXPECT_EQ(removal.epoch, 3u);
    done(F::MlsClientMergePendingCommit, alice, group);
    EXPECT_EQ(ok<ByteList>(F::MlsClientLeavesOf, alice, group), ByteList{signatureKey(alice)});

    // Bob never applied his removal, so forgetting works on his own state alone. Afterwards the
    // group is unknown to his client, not merely empty.
    done(F::MlsClientForgetGroup, bob, group);
    EXPECT_EQ(ok<ByteList>(F::MlsClientGroupIds, bob), ByteList{});
    EXPECT_NE(error(F::MlsClientEpochOf, bob, group).find("group not found"), std::string::npos);
}

TEST_F(MlsFunctionsTest, HeldMessagesAreListedUntilDropped)
{
    open(alice, "a");
    open(bob, "b");
    const Bytes group = pair();
    auto sent = ok<EncryptedMessage>(F::MlsClientEncrypt, bob, group, text("keep"));
    // Decrypting under a label makes the client keep the message, and heldKeys then lists that
    // label.
    ok<DecryptedMessage>(F::MlsClientDecrypt, alice, group, sent.ciphertext, std::string("g1|7"));
    EXPECT_EQ(ok<std::vector<std::string>>(F::MlsClientHeldKeys, alice),
              std::vector<std::string>{"g1|7"});
    // A second decrypt of the same ciphertext succeeds only because the message is held. In the
    // refusal test a repeated ciphertext fails with SecretReuseError.
    EXPECT_EQ(ok<DecryptedMessage>(F::MlsClientDecrypt, alice, group, sent.ciphertext,
                                   std::string("g1|7"))
                  .plaintext,
              text("keep"));
    done(F::MlsClientDropHeldKeys, alice, std::vector<std::string>{"g1|7"});
    EXPECT_EQ(ok<std::vector<std::string>>(F::MlsClientHeldKeys, alice),
              std::vector<std::string>{});
}

TEST_F(MlsFunctionsTest, ReopenedClientContinuesFromItsStateFile)
{
    open(alice, "a");
    open(bob, "b");
    const Bytes group = pair();
    const Bytes aliceKey = signatureKey(alice);
    auto before = ok<EncryptedMessage>(F::MlsClientEncrypt, alice, group, text("before"));
    close(alice);
    close(bob);

    // Opens with the seed, key and path kept in the device, so the client has to find its identity
    // and group in the file.
    open(alice);
    open(bob);
    EXPECT_EQ(signatureKey(alice), aliceKey);
    EXPECT_EQ(ok<ByteList>(F::MlsClientGroupIds, alice), ByteList{group});
    auto after = ok<EncryptedMessage>(F::MlsClientEncrypt, alice, group, text("after"));
    // The sending position must survive the reopening. A client that fell back to an older
    // generation would encrypt two messages with the same key.
    EXPECT_EQ(after.generation, before.generation + 1);
    // Bob was reopened as well, so his restored state must decrypt both the message sent before
    // the close and the one sent after it.
    for (const auto &[sent, plain] : {std::pair{before, "before"}, {after, "after"}}) {
        EXPECT_EQ(
            ok<DecryptedMessage>(F::MlsClientDecrypt, bob, group, sent.ciphertext, std::string())
                .plaintext,
            text(plain));
    }
}

TEST_F(MlsFunctionsTest, RefusedCallsAnswerWithTheReason)
{
    open(alice, "a");
    open(bob, "b");
    open(carol, "c");
    const Bytes group = pair();
    auto sent = ok<EncryptedMessage>(F::MlsClientEncrypt, alice, group, text("hi"));
    // Uses up the message key on Bob's side, which is what makes the replayed case below a replay.
    ok<DecryptedMessage>(F::MlsClientDecrypt, bob, group, sent.ciphertext, std::string());
    // A fresh message is damaged here and not the one Bob has already read, so the refusal comes
    // from the flipped bit and not from a reused key.
    Bytes tampered = ok<EncryptedMessage>(F::MlsClientEncrypt, alice, group, text("hi")).ciphertext;
    tampered[tampered.size() - 3] ^= 1;
    // Bob's commit loses the race for epoch 1 to Alice's, which Bob has not fetched yet.
    auto stale = ok<CommitResult>(F::MlsClientSelfUpdateCommit, bob, group);
    ok<CommitResult>(F::MlsClientSelfUpdateCommit, alice, group);
    done(F::MlsClientMergePendingCommit, alice, group);
    // Alice is at epoch 2 by now and Bob still at 1, so this message lies in Bob's future.
    auto future = ok<EncryptedMessage>(F::MlsClientEncrypt, alice, group, text("epoch 2"));
    // Leads Alice from epoch 2 to 3, so Bob's stale commit from epoch 1 is then two epochs behind
    // her.
    auto addCarol = ok<NewMembersCommit>(F::MlsClientCommitAdd, alice, group,
                                         std::vector<KeyPackageInput>{packageOf(carol)},
                                         ByteList{signatureKey(alice), signatureKey(bob)});
    done(F::MlsClientMergePendingCommit, alice, group);
    // This join uses up the welcome, which the "welcome again" case then presents a second time.
    ok<Bytes>(F::MlsClientJoinFromWelcome, carol, addCarol.welcome);
    KeyPackageInput unverified = packageOf(carol);
    // The package is Carol's but the key beside it is Bob's, so commitAdd must notice that they
    // differ.
    unverified.signatureKey = signatureKey(bob);
    const Bytes unknown = randomBytes(16);

    const struct
    {
        const char *name;
        // Stored as functions so that the calls run in the loop below, after all the setup, and
        // each failure is reported under its case name.
        std::function<std::string()> refused;
        const char *phrase;
    } cases[] = {
        {"tampered",
         [&] { return error(F::MlsClientDecrypt, bob, group, tampered, std::string()); },
         "AeadError"},
        {"replayed",
         [&] { return error(F::MlsClientDecrypt, bob, group, sent.ciphertext, std::string()); },
         "SecretReuseError"},
        {"garbage",
         [&] { return error(F::MlsClientDecrypt, bob, group, text("not mls"), std::string()); },
         "malformed message"},
        {"message of a later epoch",
         [&] { return error(F::MlsClientDecrypt, bob, group, future.ciphertext, std::string()); },
         "WrongEpoch"},
        {"commit of a past epoch",
         [&] { return error(F::MlsClientApplyCommit, alice, group, stale.commit); }, "WrongEpoch"},
        {"unknown group", [&] { return error(F::MlsClientEncrypt, alice, unknown, text("x")); },
         "group not found"},
        {"welcome again",
         [&] { return error(F::MlsClientJoinFromWelcome, carol, addCarol.welcome); },
         "welcome has already been used"},
        {"welcome for another device",
         [&] { return error(F::MlsClientJoinFromWelcome, bob, addCarol.welcome); },
         "NoMatchingKeyPackage"},
        {"key package of another device",
         [&] {
             return error(F::MlsClientCommitAdd, alice, group,
                          std::vector<KeyPackageInput>{unverified}, ByteList{});
         },
         "verified key"},
        {"trailing argument bytes", [&] { return error(F::MlsClientEpochOf, alice, group, false); },
         "malformed arguments"},
    };
    // The last case passes one argument more than epochOf reads, so it is refused while decoding
    // and never reaches the MLS layer.
    for (const auto &c : cases) {
        std::string text = c.refused();
        EXPECT_NE(text.find(c.phrase), std::string::npos) << c.name << ": " << text;
    }
    // The refusals left every client usable and at its epoch.
    EXPECT_EQ(ok<std::uint64_t>(F::MlsClientEpochOf, alice, group), 3u);
    // Alice and Carol stand at 3 after the self-update and the adding of Carol. Bob has applied
    // neither commit, and his own is still pending, so he stays at 1.
    EXPECT_EQ(ok<std::uint64_t>(F::MlsClientEpochOf, bob, group), 1u);
    EXPECT_EQ(ok<std::uint64_t>(F::MlsClientEpochOf, carol, group), 3u);
}

TEST_F(MlsFunctionsTest, OpeningRefusesBadInputAndASecondClientOnTheFile)
{
    open(alice, "a");
    // Gives the file a group to lose, so the checks after the refused openings can tell whether
    // its content survived.
    ok<Bytes>(F::MlsClientCreateGroup, alice);
    close(alice);
    // The short key and the short seed are each one byte under the required size, 31 of 32 and 15
    // of 16. The short seed gets a file name of its own, so Alice's existing state plays no part
    // in that refusal.
    const struct
    {
        const char *name;
        Bytes seed;
        std::string path;
        Bytes key;
        const char *phrase;
    } cases[] = {
        {"another key", alice.seed, alice.path, randomBytes(32), "does not open with this key"},
        {"short key", alice.seed, alice.path, randomBytes(31), "state key must be 32 bytes"},
        {"short seed", randomBytes(15), m_dir.file("mls_state_n.bin"), randomBytes(32),
         "identity seed must be 16 bytes"},
        {"missing folder", alice.seed, m_dir.file("missing/mls_state_m.bin"), randomBytes(32),
         "state file"},
    };
    for (const auto &c : cases) {
        Reply reply =
            m_client.call(F::OpenMlsClient, arguments(c.seed, c.path, c.key));
        ASSERT_EQ(reply.action, 1) << c.name;
        EXPECT_NE(reply.text().find(c.phrase), std::string::npos) << c.name << ": " << reply.text();
    }
    // Succeeds only if the refused openings above gave up their claim on the file and left its
    // content unchanged.
    open(alice);
    EXPECT_EQ(ok<ByteList>(F::MlsClientGroupIds, alice).size(), 1u);

    // A second client on the same file, however the path is spelt, would reuse message keys.
    const std::string samePath = m_dir.file(".") + "/mls_state_a.bin";
    // The path has an extra "." component, so it differs as text but names the same file.
    // Comparing the path strings alone would let this second client in.
    Reply second =
        m_client.call(F::OpenMlsClient, arguments(alice.seed, samePath, alice.key));
    ASSERT_EQ(second.action, 1);
    EXPECT_EQ(second.text(), "the MLS state file is already open in this process");
    // The refused opening must not disturb the client that holds the file.
    EXPECT_EQ(ok<ByteList>(F::MlsClientGroupIds, alice).size(), 1u);
}

// Functions without an error kind cannot answer with an error: their failures are panics, kept
// for the host to collect.
TEST_F(MlsFunctionsTest, FailuresOfFunctionsWithoutErrorKindArePanics)
{
    open(alice, "a");
    const Bytes unknown = randomBytes(16);
    for (F function : {F::MlsClientPendingCommit, F::MlsClientLastSelfUpdateAt}) {
        Reply reply = call(function, alice, unknown);
        // The same "group not found" failure reaches the host as action 1 from epochOf, which
        // declares an error kind, and as action 3 from these two.
        EXPECT_EQ(reply.action, 3);
        EXPECT_NE(reply.text().find("group not found"), std::string::npos) << reply.text();
    }
    // The log keeps the panics in call order and puts the function's name before each text.
    EXPECT_EQ(panics(), (std::vector<std::string>{"MlsClient.pendingCommit: group not found",
                                                  "MlsClient.lastSelfUpdateAt: group not found"}));
}

TEST_F(MlsFunctionsTest, CallsInFlightOnOneClientTakeTurnsAndReleaseTheirCounts)
{
    open(alice, "a");
    open(bob, "b");
    const Bytes group = pair();
    // Sized before the threads start and never resized, so each thread can append to its own inner
    // vector without a lock.
    std::vector<std::vector<EncryptedMessage>> sent(4);
    std::vector<std::thread> callers;
    for (auto &mine : sent) {
        // Capturing the loop reference by reference binds to the vector element itself, so it
        // stays valid after the loop has moved on.
        callers.emplace_back([&] {
            for (int i = 0; i < 10; ++i)
                mine.push_back(ok<EncryptedMessage>(F::MlsClientEncrypt, alice, group, text("m")));
        });
    }
    for (auto &caller : callers)
        caller.join();
    std::set<std::uint32_t> generations;
    for (const auto &mine : sent) {
        for (const auto &message : mine) {
            generations.insert(message.generation);
            // Messages are read thread by thread and not in order of generation, so Bob must also
            // accept generations that arrive out of order.
            EXPECT_EQ(ok<DecryptedMessage>(F::MlsClientDecrypt, bob, group, message.ciphertext,
                                           std::string())
                          .plaintext,
                      text("m"));
        }
    }
    // Four threads with ten messages each make 40. The set drops duplicates, so 40 entries prove
    // that no generation was used twice.
    EXPECT_EQ(generations.size(), 40u);
    // All the encrypting calls have returned their counts, leaving only the handle's own.
    EXPECT_EQ(kvc_strong_count(address(alice.handle)), 1);

    // A released client is no longer reachable, and the refused call takes no count.
    std::uint64_t released = alice.handle;
    close(alice);
    // Goes around the call helper, whose retain of a dead address would itself be recorded as a
    // panic. The number was saved beforehand because close sets the handle to 0.
    Reply gone = m_client.call(F::MlsClientEpochOf, arguments(released, group));
    EXPECT_EQ(gone.action, 1);
    EXPECT_EQ(gone.text(), "the argument is not a live MlsClient handle");
    // The refused call must not bring the address back into the registry.
    EXPECT_EQ(kvc_strong_count(address(released)), 0);
}

} // namespace
} // namespace kiveta::core
