// The MLS client's state file: what a reopen reads back, the move from the earlier format, the
// lock against a second client, and what a client killed at random moments leaves behind.
#include "client_state.h"
#include "codec.h"
#include "crypto_primitives.h"
#include "errors.h"
#include "group.h"
#include "key_package.h"
#include "mls_client.h"
#include "state_database.h"
#include "state_rows.h"
#include "state_store.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kiveta::mls {
namespace {

namespace fs = std::filesystem;

class ClientStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir =
            fs::temp_directory_path() / ("client_store_test_" + toHex(primitives::randomBytes(6)));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string path(const std::string &name) const { return (m_dir / name).string(); }

    // The state file with its write-ahead log.
    Bytes stateFiles(const std::string &name) const
    {
        Bytes out;
        for (const auto &file : {path(name), path(name) + "-wal"}) {
            std::ifstream in(file, std::ios::binary);
            out.insert(out.end(), std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
        }
        return out;
    }

    static std::string errorOf(const std::function<void()> &fn)
    {
        try {
            fn();
        } catch (const MlsError &e) {
            return e.what();
        }
        return "no error";
    }

private:
    fs::path m_dir;
};

TEST_F(ClientStoreTest, ReopenReadsBackEveryPartOfTheState)
{
    const auto aliceSeed = primitives::randomBytes(16);
    const auto key = primitives::randomBytes(32);
    auto alice = MlsClient::open(aliceSeed, path("alice"), key);
    auto bob = MlsClient::open(primitives::randomBytes(16), path("bob"), key);
    const auto reopen = [&] {
        const auto before = alice->stateBytes();
        alice.reset();
        alice = MlsClient::open(aliceSeed, path("alice"), key);
        EXPECT_EQ(alice->stateBytes(), before);
    };

    const auto forgotten = alice->createGroup();
    const auto group = alice->createGroup();
    const auto added = alice->commitAdd(group, {{bob->newKeyPackage(), bob->signaturePublicKey()}});
    alice->mergePendingCommit(group);
    bob->joinFromWelcome(added.welcome);
    std::vector<Bytes> sent;
    for (int i = 0; i < 4; ++i)
        sent.push_back(bob->encrypt(group, toBytes("m" + std::to_string(i))).ciphertext);
    // Out of order, so keys are skipped; one kept under a hold mark.
    alice->decrypt(group, sent[2], "held");
    alice->encrypt(group, toBytes("own"));
    alice->decrypt(group, sent[0], "");
    alice->newLastResortKeyPackage();
    reopen();

    // A commit moves the epoch on; the old one is kept for late messages.
    const auto update = alice->selfUpdateCommit(group);
    alice->mergePendingCommit(group);
    bob->applyCommit(group, update.commit);
    alice->forgetGroup(forgotten);
    reopen();
    EXPECT_EQ(alice->decrypt(group, sent[1], "").plaintext, toBytes("m1"));
    EXPECT_EQ(alice->decrypt(group, sent[2], "held").plaintext, toBytes("m2"));

    // A pending commit, and a message decrypted in the live epoch while it waits.
    alice->selfUpdateCommit(group);
    alice->decrypt(group, sent[3], "");
    reopen();
    alice->mergePendingCommit(group);
    reopen();
    EXPECT_EQ(alice->groupIds(), std::vector<Bytes>{group});
    EXPECT_EQ(alice->heldKeys(), std::vector<std::string>{"held"});
    EXPECT_NE(errorOf([&] { alice->decrypt(group, sent[3], ""); }).find("SecretReuseError"),
              std::string::npos);
}

// A write that fails (here the file may not grow) leaves the client and the file as they were,
// and the next write does not carry any part of the failed call.
TEST_F(ClientStoreTest, AFailedWriteLeavesStateAndFileAsTheyWere)
{
    const auto seed = primitives::randomBytes(16);
    const auto key = primitives::randomBytes(32);
    auto alice = MlsClient::open(seed, path("alice"), key);
    auto bob = MlsClient::open(primitives::randomBytes(16), path("bob"), key);
    const auto group = alice->createGroup();
    const auto package = bob->newKeyPackage();
    const auto first = alice->encrypt(group, toBytes("first"));

    const struct
    {
        const char *name;
        std::function<void()> call;
    } calls[] = {
        {"create", [&] { alice->createGroup(); }},
        {"encrypt", [&] { alice->encrypt(group, toBytes("lost")); }},
        {"commit",
         [&] {
             alice->commitAdd(group, {{package, bob->signaturePublicKey()}});
         }},
        {"forget", [&] { alice->forgetGroup(group); }},
        {"key package", [&] { alice->newKeyPackage(); }},
    };
    const auto before = alice->stateBytes();
    const auto wal = path("alice") + "-wal";
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        rlimit limit = saved;
        limit.rlim_cur = fs::file_size(wal);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const auto file = stateFiles("alice");
        const auto error = errorOf(c.call);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_NE(error.find("state file write failed"), std::string::npos) << error;
        EXPECT_EQ(alice->stateBytes(), before);
        EXPECT_EQ(stateFiles("alice"), file);
    }
    ::signal(SIGXFSZ, SIG_DFL);

    const auto next = alice->encrypt(group, toBytes("next"));
    EXPECT_EQ(next.generation, first.generation + 1);
    const auto after = alice->stateBytes();
    alice.reset();
    alice = MlsClient::open(seed, path("alice"), key);
    EXPECT_EQ(alice->stateBytes(), after);
    EXPECT_EQ(alice->groupIds(), std::vector<Bytes>{group});
}

struct Fixture
{
    Bytes mainGroup;
    Bytes soloGroup;
    Bytes keyPackage;
    Bytes welcome;
    std::vector<Bytes> unread;
    std::uint32_t lastGeneration = 0;
    KIVETA_MLS_FIELDS(mainGroup, soloGroup, keyPackage, welcome, unread, lastGeneration)
};

Bytes readFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// State files written by the client before the state database, with the seeds and keys below:
// Alice and Bob in a group at epoch 2 with skipped and held keys and three of Bob's messages
// Alice has not read, Alice alone in a second group with a pending commit, and Alice's key
// packages.
TEST_F(ClientStoreTest, StateFileOfTheEarlierFormatMovesOnceWithoutLoss)
{
    const fs::path fixtures = KIVETA_MLS_STATE_FIXTURES_DIR;
    const Bytes aliceSeed(16, 0x01), bobSeed(16, 0x02), aliceKey(32, 0xa1), bobKey(32, 0xb2);
    fs::copy_file(fixtures / "alice_state.bin", path("alice"));
    fs::copy_file(fixtures / "bob_state.bin", path("bob"));
    const auto fixture = deserialize<Fixture>(readFile(fixtures / "fixture.bin"));
    auto legacy = deserialize<ClientState>(*SealedStateFile(path("alice"), aliceKey).load());
    StateRows::normalise(legacy);

    auto alice = MlsClient::open(aliceSeed, path("alice"), aliceKey);
    EXPECT_EQ(alice->stateBytes(), serialize(legacy));
    EXPECT_TRUE(StateDatabase::isDatabase(path("alice")));
    EXPECT_FALSE(fs::exists(path("alice.new")));
    alice.reset();
    alice = MlsClient::open(aliceSeed, path("alice"), aliceKey);
    EXPECT_EQ(alice->stateBytes(), serialize(legacy));
    auto bob = MlsClient::open(bobSeed, path("bob"), bobKey);

    const std::vector<std::string> unread = {"late 3", "late 4", "epoch 2"};
    for (std::size_t i = 0; i < unread.size(); ++i)
        EXPECT_EQ(alice->decrypt(fixture.mainGroup, fixture.unread[i], "").plaintext,
                  toBytes(unread[i]));
    EXPECT_EQ(alice->heldKeys(), std::vector<std::string>{"g1|1"});
    const auto own = alice->encrypt(fixture.mainGroup, toBytes("after the move"));
    EXPECT_EQ(own.epoch, 2u);
    EXPECT_EQ(own.generation, fixture.lastGeneration + 1);
    EXPECT_EQ(bob->decrypt(fixture.mainGroup, own.ciphertext, "").plaintext,
              toBytes("after the move"));
    EXPECT_NE(errorOf([&] { bob->joinFromWelcome(fixture.welcome); }).find("already been used"),
              std::string::npos);

    ASSERT_TRUE(alice->pendingCommit(fixture.soloGroup).has_value());
    alice->mergePendingCommit(fixture.soloGroup);
    EXPECT_EQ(alice->epochOf(fixture.soloGroup), 1u);
    const auto third = bob->createGroup();
    const auto added = bob->commitAdd(third, {{fixture.keyPackage, alice->signaturePublicKey()}});
    bob->mergePendingCommit(third);
    EXPECT_EQ(alice->joinFromWelcome(added.welcome), third);
}

TEST_F(ClientStoreTest, AStateFileServesOneClientAtATime)
{
    const auto seed = primitives::randomBytes(16);
    const auto key = primitives::randomBytes(32);
    auto first = MlsClient::open(seed, path("state"), key);
    const auto group = first->createGroup();
    EXPECT_NE(errorOf([&] {
                  MlsClient::open(seed, path("state"), key);
              }).find("in use by another client"),
              std::string::npos);
    first.reset();
    EXPECT_EQ(MlsClient::open(seed, path("state"), key)->groupIds(), std::vector<Bytes>{group});
    EXPECT_NE(errorOf([&] {
                  MlsClient::open(seed, path("state"), primitives::randomBytes(32));
              }).find("does not open with this key"),
              std::string::npos);
}

// What the child reports, each record in one write so that a kill never tears one.
struct Report
{
    enum Kind : std::uint8_t { Decrypted = 1, Dropping = 2, Dropped = 3, Encrypted = 4 };
    std::uint8_t kind = 0;
    std::uint64_t index = 0;
    std::uint64_t epoch = 0;
    std::uint32_t generation = 0;
    Bytes ciphertext;
    KIVETA_MLS_FIELDS(kind, index, epoch, generation, ciphertext)
};

void send(int fd, const Report &report)
{
    const auto bytes = serializeAll(static_cast<std::uint32_t>(serialize(report).size()), report);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        ::_exit(2);
}

// The parent's end of the pipe: reports as far as they have arrived.
class ReportReader
{
public:
    explicit ReportReader(int fd)
        : m_fd(fd)
    {}
    // Reads until `count` reports are in or the pipe is closed.
    void readUntil(std::size_t count)
    {
        std::uint8_t chunk[4096];
        while (reports.size() < count) {
            const auto n = ::read(m_fd, chunk, sizeof chunk);
            if (n <= 0)
                return;
            m_buffer.insert(m_buffer.end(), chunk, chunk + n);
            parse();
        }
    }
    void readToEnd() { readUntil(SIZE_MAX); }

    std::vector<Report> reports;

private:
    void parse()
    {
        std::size_t used = 0;
        while (m_buffer.size() - used >= 4) {
            Reader r(m_buffer.data() + used, 4);
            const auto size = static_cast<std::size_t>(r.uint(4));
            if (m_buffer.size() - used - 4 < size)
                break;
            const auto *data = m_buffer.data() + used + 4;
            reports.push_back(deserialize<Report>(Bytes(data, data + size)));
            used += 4 + size;
        }
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(used));
    }

    int m_fd;
    Bytes m_buffer;
};

std::string markOf(std::size_t index)
{
    return "m" + std::to_string(index);
}

// Decrypts the other side's messages in order, drops their marks now and then as the end of a
// page does, and encrypts, until it is killed.
[[noreturn]] void runChild(const std::string &statePath, const Bytes &seed, const Bytes &key,
                           const Bytes &group, const std::vector<Bytes> &incoming, std::size_t next,
                           unsigned randomSeed, int fd)
{
    try {
        auto client = MlsClient::open(seed, statePath, key);
        std::mt19937 random(randomSeed);
        std::vector<std::string> marks;
        for (int op = 0; op < 5000; ++op) {
            const auto roll = random() % 10;
            if (roll < 6 && next < incoming.size()) {
                client->decrypt(group, incoming[next], markOf(next));
                marks.push_back(markOf(next));
                send(fd, {Report::Decrypted, next, 0, 0, {}});
                ++next;
            } else if (roll < 7) {
                send(fd, {Report::Dropping, next, 0, 0, {}});
                client->dropHeldKeys(marks);
                marks.clear();
                send(fd, {Report::Dropped, next, 0, 0, {}});
            } else {
                const auto sent = client->encrypt(group, toBytes("from the child"));
                send(fd, {Report::Encrypted, 0, sent.epoch, sent.generation, sent.ciphertext});
            }
        }
    } catch (...) {
        ::_exit(3);
    }
    ::_exit(0);
}

TEST_F(ClientStoreTest, AClientKilledAtRandomNeverReusesAGenerationAndLosesNoMessage)
{
    const auto &suite = CipherSuite::get(CipherSuite::kAes128Gcm);
    const auto seed = primitives::randomBytes(16);
    const auto key = primitives::randomBytes(32);
    const auto statePath = path("child");
    // The other side is a group in memory: only the child's state is under test.
    const auto otherKey = primitives::randomBytes(32);
    const auto bundle = createKeyPackage(suite, otherKey, {CredentialType::Basic, toBytes("o"), {}},
                                         {0, ~0ull}, false);
    Bytes group;
    std::unique_ptr<Group> other;
    {
        auto client = MlsClient::open(seed, statePath, key);
        group = client->createGroup();
        const auto added = client->commitAdd(
            group, {{serialize(MlsMessage{ProtocolVersion::Mls10, bundle.keyPackage}),
                     suite.signaturePublicKey(otherKey)}});
        client->mergePendingCommit(group);
        other = std::make_unique<Group>(Group::join(
            std::get<Welcome>(deserialize<MlsMessage>(added.welcome).body), bundle, otherKey));
    }
    std::vector<Bytes> incoming;
    for (int i = 0; i < 3000; ++i)
        incoming.push_back(serialize(other->encrypt(toBytes(markOf(i))).message));

    std::mt19937 random(20261231);
    std::set<std::pair<std::uint64_t, std::uint32_t>> used;
    std::size_t received = 0; // every message before this one was decrypted and dropped
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            runChild(statePath, seed, key, group, incoming, received,
                     static_cast<unsigned>(random()), fds[1]);
        }
        ::close(fds[1]);
        // The kill falls after a random number of finished calls and a random pause, so it lands
        // anywhere in the child's work however fast the machine is.
        ReportReader reader(fds[0]);
        reader.readUntil(random() % 40);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
        reader.readToEnd();
        ::close(fds[0]);
        const auto &reports = reader.reports;

        // Messages up to a confirmed drop are gone; between a drop begun and the kill they may
        // be either way; every later one must still decrypt.
        std::size_t dropped = received, dropping = received, decrypted = received;
        for (const auto &r : reports) {
            if (r.kind == Report::Decrypted)
                decrypted = r.index + 1;
            else if (r.kind == Report::Dropping)
                dropping = r.index;
            else if (r.kind == Report::Dropped)
                dropped = dropping = r.index;
            else if (r.kind == Report::Encrypted) {
                EXPECT_TRUE(used.insert({r.epoch, r.generation}).second)
                    << "generation " << r.generation << " of epoch " << r.epoch << " used twice";
                EXPECT_EQ(other->decrypt(deserialize<MlsMessage>(r.ciphertext), {}).plaintext,
                          toBytes("from the child"));
            }
        }

        auto client = MlsClient::open(seed, statePath, key);
        if (dropped > 0) {
            EXPECT_NE(errorOf([&] {
                          client->decrypt(group, incoming[dropped - 1], "");
                      }).find("SecretReuseError"),
                      std::string::npos);
        }
        std::vector<std::string> marks;
        for (auto i = dropped; i < decrypted; ++i) {
            marks.push_back(markOf(i));
            if (i < dropping) {
                const auto error =
                    errorOf([&] { client->decrypt(group, incoming[i], marks.back()); });
                EXPECT_TRUE(error == "no error" ||
                            error.find("SecretReuseError") != std::string::npos)
                    << error;
                continue;
            }
            EXPECT_EQ(client->decrypt(group, incoming[i], marks.back()).plaintext,
                      toBytes(markOf(i)))
                << "message " << i << " lost";
        }
        client->dropHeldKeys(marks);
        const auto probe = client->encrypt(group, toBytes("from the child"));
        EXPECT_TRUE(used.insert({probe.epoch, probe.generation}).second);
        other->decrypt(deserialize<MlsMessage>(probe.ciphertext), {});
        received = decrypted;
    }
    // The kills fell while the child was working, not only before it began.
    EXPECT_GT(received, 300u);
    EXPECT_GT(used.size(), 200u);
}

} // namespace
} // namespace kiveta::mls
