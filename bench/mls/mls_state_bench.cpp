// What the MLS client's state writes cost: pages of 100 messages decrypted in a two-member group
// by a client that holds only that group and, side by side in the same run, by a client that also
// holds 499 groups of 10 to 100 members. Each page is decrypted as the sync engine does it (each
// message under a hold mark, then the marks dropped), state writes included. The bytes written
// are the process's write() bytes during the larger client's pages, the syncs are counted by
// wrapping fsync and fdatasync for the whole process.
#include "client_state.h"
#include "codec.h"
#include "crypto_primitives.h"
#include "group.h"
#include "key_package.h"
#include "mls_client.h"
#include "state_store.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace {
std::atomic<long> gSyncs{0};
}

// Every file sync of the process goes through these, the SQLite library's included.
extern "C" int fsync(int fd)
{
    ++gSyncs;
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    ++gSyncs;
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

namespace kiveta::mls {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kOtherGroups = 499;
constexpr std::uint32_t kMinMembers = 10;
constexpr std::uint32_t kMaxMembers = 100;
constexpr int kPageSize = 100;
constexpr int kPages = 3;

// Bytes this process has handed to write() and its kin so far.
long long writtenBytes()
{
    std::ifstream in("/proc/self/io");
    std::string key;
    long long value = 0;
    while (in >> key >> value)
        if (key == "wchar:")
            return value;
    return 0;
}

// Groups of 10 to 100 members created by the holder, the members' key packages shared between
// groups: only the holder's state matters here. Built on several threads.
std::vector<GroupEntry> otherGroups()
{
    const auto &suite = CipherSuite::get(CipherSuite::kAes128Gcm);
    const Lifetime lifetime{0, ~0ull};
    const Credential credential{CredentialType::Basic, toBytes("member"), {}};
    std::vector<KeyPackage> packages;
    for (std::uint32_t i = 1; i < kMaxMembers; ++i)
        packages.push_back(
            createKeyPackage(suite, primitives::randomBytes(32), credential, lifetime, false)
                .keyPackage);
    const auto verified = verifyKeyPackages(packages, std::nullopt);
    std::mt19937 random(16);
    std::uniform_int_distribution<std::uint32_t> members(kMinMembers, kMaxMembers);
    std::vector<std::uint32_t> sizes(kOtherGroups);
    for (auto &size : sizes)
        size = members(random);

    std::vector<GroupEntry> groups(kOtherGroups);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    const auto signer = primitives::randomBytes(32);
    for (int t = 0; t < 6; ++t)
        workers.emplace_back([&] {
            for (auto i = next++; i < kOtherGroups; i = next++) {
                auto group =
                    Group::create(suite, primitives::randomBytes(16), signer, credential, lifetime);
                const std::vector<VerifiedKeyPackage> adds(verified.begin(),
                                                           verified.begin() + sizes[i] - 1);
                groups[i] = {group.commit(adds, {}).next.state(), std::nullopt, 0};
            }
        });
    for (auto &w : workers)
        w.join();
    return groups;
}

struct PageFigures
{
    double millis = 0;
    long long bytes = 0;
    long syncs = 0;
};

PageFigures decryptPage(MlsClient &client, const Bytes &group,
                        const std::vector<EncryptedMessage> &page, int pageNumber)
{
    const auto syncs = gSyncs.load();
    const auto bytes = writtenBytes();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> marks;
    for (std::size_t i = 0; i < page.size(); ++i) {
        marks.push_back("g|" + std::to_string(pageNumber * kPageSize + static_cast<int>(i)));
        client.decrypt(group, page[i].ciphertext, marks.back());
    }
    client.dropHeldKeys(marks);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return {std::chrono::duration<double, std::milli>(elapsed).count(), writtenBytes() - bytes,
            gSyncs.load() - syncs};
}

void print(const char *name, double value, const char *unit, const char *op, double target)
{
    std::printf("BENCH %s %.3f %s target %s %g\n", name, value, unit, op, target);
}

int run()
{
    const auto dir =
        fs::temp_directory_path() / ("bench_mls_state_" + toHex(primitives::randomBytes(6)));
    fs::create_directories(dir);
    const auto key = primitives::randomBytes(32);
    const auto holderSeed = primitives::randomBytes(16);

    // The two-member group, made through the client; its holder's state is then copied into a
    // state file of its own and into one with 499 more groups.
    auto sender = MlsClient::open(primitives::randomBytes(16), (dir / "sender.bin").string(), key);
    ClientState holder;
    Bytes group;
    {
        auto joiner = MlsClient::open(holderSeed, (dir / "joiner.bin").string(), key);
        group = sender->createGroup();
        const auto added =
            sender->commitAdd(group, {{joiner->newKeyPackage(), joiner->signaturePublicKey()}});
        sender->mergePendingCommit(group);
        joiner->joinFromWelcome(added.welcome);
        holder = deserialize<ClientState>(joiner->stateBytes());
    }
    const auto buildStart = std::chrono::steady_clock::now();
    auto many = holder;
    for (auto &g : otherGroups())
        many.groups.push_back(std::move(g));
    SealedStateFile((dir / "one.bin").string(), key).save(serialize(holder));
    SealedStateFile((dir / "many.bin").string(), key).save(serialize(many));
    const auto legacyBytes = fs::file_size(dir / "many.bin");
    auto one = MlsClient::open(holderSeed, (dir / "one.bin").string(), key);
    auto all = MlsClient::open(holderSeed, (dir / "many.bin").string(), key);
    std::printf(
        "# 499 groups built and opened in %.1f s; state file %zu bytes in the earlier"
        " format, %zu bytes once opened\n",
        std::chrono::duration<double>(std::chrono::steady_clock::now() - buildStart).count(),
        static_cast<std::size_t>(legacyBytes),
        static_cast<std::size_t>(fs::file_size(dir / "many.bin")));

    PageFigures small, large;
    for (int p = 0; p < kPages; ++p) {
        std::vector<EncryptedMessage> page;
        for (int i = 0; i < kPageSize; ++i)
            page.push_back(sender->encrypt(
                group, toBytes("message " + std::to_string(i) + std::string(120, 'x'))));
        // Alternating which client goes first keeps a warm cache from favouring either.
        PageFigures a, b;
        if (p % 2 == 0) {
            a = decryptPage(*one, group, page, p);
            b = decryptPage(*all, group, page, p);
        } else {
            b = decryptPage(*all, group, page, p);
            a = decryptPage(*one, group, page, p);
        }
        small.millis += a.millis;
        large.millis += b.millis;
        large.bytes += b.bytes;
        large.syncs += b.syncs;
    }
    const double messages = kPages * kPageSize;
    std::printf("# per message: 1 group %.4f ms, 500 groups %.4f ms; %lld bytes and %ld syncs"
                " written in %d pages of %d\n",
                small.millis / messages, large.millis / messages, large.bytes, large.syncs, kPages,
                kPageSize);
    print("mls_decrypt_500_groups_vs_1_group", large.millis / small.millis, "ratio", "<=", 1.2);
    print("mls_state_bytes_per_message", static_cast<double>(large.bytes) / messages, "bytes",
          "<=", 4096);
    print("mls_state_fsyncs_per_100_messages", static_cast<double>(large.syncs) / kPages, "count",
          "<=", 4);
    one.reset();
    all.reset();
    sender.reset();
    fs::remove_all(dir);
    return 0;
}

} // namespace
} // namespace kiveta::mls

int main()
{
    return kiveta::mls::run();
}
