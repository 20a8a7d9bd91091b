// Interoperability with ts-mls, an independent RFC 9420 implementation, in both cipher suites:
// each side creates a group the other joins from its welcome, and both process each other's
// adds, removes, updates and application messages over several epochs.
#include "crypto_primitives.h"
#include "mls_client.h"
#include "node_peer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kiveta::mls {
namespace {

namespace fs = std::filesystem;
using interop::NodePeer;

// Gives each test two local clients, a ts-mls process and a scratch directory of its own, all
// using the cipher suite passed as the parameter. The helpers move messages and commits between
// the sides as hex inside JSON.
class InteropTest : public ::testing::TestWithParam<std::uint16_t>
{
protected:
    void SetUp() override
    {
        // The random suffix keeps tests running in parallel out of each other's storage.
        m_dir = fs::temp_directory_path() / ("mls_interop_" + toHex(primitives::randomBytes(6)));
        fs::create_directories(m_dir);
        ours = client("ours");
        carol = client("carol");
        peer = std::make_unique<NodePeer>(NodePeer::defaultScript());
        // The peer learns the suite before a test sends it any other operation.
        peer->call({{"op", "init"}, {"suite", suite()}});
    }
    void TearDown() override
    {
        // Destroying the peer closes its pipes and waits for the process to exit, so no child
        // outlives its test.
        peer.reset();
        fs::remove_all(m_dir);
    }

    std::uint16_t suite() const { return GetParam(); }
    std::unique_ptr<MlsClient> client(const std::string &name)
    {
        return MlsClient::open(primitives::randomBytes(16), (m_dir / name).string(),
                               primitives::randomBytes(32));
    }
    // A refusal by ts-mls arrives as an exception from the peer, which fails the test at that step
    // without a check on each reply.
    nlohmann::json call(const std::string &op, nlohmann::json args = nlohmann::json::object())
    {
        args["op"] = op;
        return peer->call(std::move(args));
    }
    static Bytes bytes(const nlohmann::json &v) { return fromHex(v.get<std::string>()); }

    // ts-mls sends, every listed client of ours decrypts.
    void peerSays(const Bytes &group, const std::string &text,
                  const std::vector<MlsClient *> &receivers, const Bytes &peerKey)
    {
        // Encrypted once and handed to each receiver, so all of them must derive the same message
        // key from their own state. The sender key check also proves that they attribute the
        // message to the peer's leaf.
        const auto sent = call("encrypt", {{"plaintext", toHex(toBytes(text))}});
        for (auto *r : receivers) {
            const auto got = r->decrypt(group, bytes(sent["ciphertext"]), "");
            EXPECT_EQ(got.plaintext, toBytes(text));
            EXPECT_EQ(got.senderKey, peerKey);
        }
    }
    // Only the peer decrypts this; other local clients are not given the message.
    void weSay(const Bytes &group, MlsClient &sender, const std::string &text)
    {
        const auto sent = sender.encrypt(group, toBytes(text));
        const auto got = call("process", {{"message", toHex(sent.ciphertext)}});
        EXPECT_EQ(bytes(got["plaintext"]), toBytes(text));
    }
    // Compares our first client with the peer. Carol's epoch is not checked here, but her
    // decrypting or sending afterwards depends on it.
    void expectEpoch(const Bytes &group, std::uint64_t epoch)
    {
        EXPECT_EQ(ours->epochOf(group), epoch);
        EXPECT_EQ(call("epoch")["epoch"].get<std::uint64_t>(), epoch);
    }

    std::unique_ptr<MlsClient> ours;
    std::unique_ptr<MlsClient> carol;
    std::unique_ptr<NodePeer> peer;

private:
    fs::path m_dir;
};

// Epochs run 0 at creation, 1 with the peer added, 2 after its update, 3 with Carol added, 4 after
// our update and 5 once Carol is removed.
TEST_P(InteropTest, PeerJoinsOurGroup)
{
    const auto group = ours->createGroup(suite());
    const auto kp = call("keyPackage");
    const Bytes peerKey = bytes(kp["signatureKey"]);
    const auto added = ours->commitAdd(group, {{bytes(kp["keyPackage"]), peerKey}});
    // Our own commit takes effect only at this merge; until then the group stays at epoch 0 while
    // the welcome already leads the peer to epoch 1.
    ours->mergePendingCommit(group);
    EXPECT_EQ(bytes(call("join", {{"welcome", toHex(added.welcome)}})["groupId"]), group);
    expectEpoch(group, 1);
    weSay(group, *ours, "hello from kiveta");
    peerSays(group, "hello from ts-mls", {ours.get()}, peerKey);

    // The peer updates, then adds Carol; Carol joins from the peer's welcome.
    ours->applyCommit(group, bytes(call("selfUpdate")["commit"]));
    // The peer needs no merge call after its own commits: the epoch check below expects it to have
    // moved on by itself.
    const auto carolAdd =
        call("commitAdd", {{"keyPackages", {toHex(carol->newKeyPackage(suite()))}}});
    ours->applyCommit(group, bytes(carolAdd["commit"]));
    EXPECT_EQ(carol->joinFromWelcome(bytes(carolAdd["welcome"])), group);
    expectEpoch(group, 3);
    peerSays(group, "welcome carol", {ours.get(), carol.get()}, peerKey);
    weSay(group, *carol, "thanks");

    // We update and remove Carol; the peer follows both.
    const auto update = ours->selfUpdateCommit(group);
    ours->mergePendingCommit(group);
    // The peer must process the update before the removal, because the removal is built on the
    // epoch the update creates. Carol gets neither commit, so she stays at epoch 3 and takes no
    // further part.
    call("process", {{"message", toHex(update.commit)}});
    const auto removal = ours->commitRemove(group, {carol->signaturePublicKey()});
    ours->mergePendingCommit(group);
    call("process", {{"message", toHex(removal.commit)}});
    expectEpoch(group, 5);
    weSay(group, *ours, "just us");
    peerSays(group, "indeed", {ours.get()}, peerKey);
    // Our leaf and the peer's remain.
    EXPECT_EQ(ours->leavesOf(group).size(), 2u);
}

// The mirror case, with the peer as creator. Epochs run 1 when we join, 2 with Carol, 3 and 4
// after the two updates and 5 after her removal.
TEST_P(InteropTest, WeJoinThePeersGroup)
{
    // The test picks the group id here, so the join below can be checked against a value known
    // beforehand.
    const auto group = primitives::randomBytes(16);
    const Bytes peerKey = bytes(call("createGroup", {{"groupId", toHex(group)}})["signatureKey"]);
    const auto kp = ours->newKeyPackage(suite());
    const auto added = call("commitAdd", {{"keyPackages", {toHex(kp)}}});
    EXPECT_EQ(ours->joinFromWelcome(bytes(added["welcome"])), group);
    expectEpoch(group, 1);
    peerSays(group, "hi", {ours.get()}, peerKey);
    weSay(group, *ours, "hi back");

    // We add Carol; the peer processes our commit and Carol joins from our welcome.
    const auto carolAdd =
        ours->commitAdd(group, {{carol->newKeyPackage(suite()), carol->signaturePublicKey()}});
    ours->mergePendingCommit(group);
    call("process", {{"message", toHex(carolAdd.commit)}});
    EXPECT_EQ(carol->joinFromWelcome(carolAdd.welcome), group);
    expectEpoch(group, 2);
    peerSays(group, "three of us", {ours.get(), carol.get()}, peerKey);
    weSay(group, *carol, "carol here");

    // Updates both ways, then the peer removes Carol.
    const auto update = ours->selfUpdateCommit(group);
    ours->mergePendingCommit(group);
    call("process", {{"message", toHex(update.commit)}});
    // Unlike in the first test, Carol follows both updates, so a client that joined from our
    // welcome has to process commits from us and from the peer.
    carol->applyCommit(group, update.commit);
    const auto peerUpdate = call("selfUpdate");
    ours->applyCommit(group, bytes(peerUpdate["commit"]));
    carol->applyCommit(group, bytes(peerUpdate["commit"]));
    const auto removal =
        call("commitRemove", {{"signatureKeys", {toHex(carol->signaturePublicKey())}}});
    // Carol is not handed her own removal; only the two remaining members go on to epoch 5.
    ours->applyCommit(group, bytes(removal["commit"]));
    expectEpoch(group, 5);
    peerSays(group, "bye carol", {ours.get()}, peerKey);
    weSay(group, *ours, "bye");
}

// Runs both tests once per suite. The suffix is the suite number because test names may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Suites, InteropTest,
                         ::testing::Values(CipherSuite::kAes128Gcm, CipherSuite::kChaCha20Poly1305),
                         [](const auto &info) { return "Suite" + std::to_string(info.param); });

} // namespace
} // namespace kiveta::mls
