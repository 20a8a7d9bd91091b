// Group operations of the MLS layer against ts-mls on the same machine in the same run: create
// a group and add n members in one commit, join from that welcome, a member's update commit
// made and processed by another member, and encrypt + decrypt of a 1 KiB message.
#include "codec.h"
#include "crypto_primitives.h"
#include "group.h"
#include "key_package.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace kiveta::mls {
namespace {

struct Figures
{
    double add = 0;
    double welcome = 0;
    double update = 0;
    double message = 0;
    std::size_t stateBytes = 0;
};

template<class Fn>
double millis(Fn &&fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

Figures measure(std::uint32_t n)
{
    const auto &suite = CipherSuite::get(CipherSuite::kAes128Gcm);
    const Lifetime lifetime{0, ~0ull};
    auto signer = [&] { return primitives::randomBytes(32); };
    std::vector<KeyPackageBundle> bundles;
    std::vector<Bytes> signers;
    for (std::uint32_t i = 0; i < n; ++i) {
        signers.push_back(signer());
        bundles.push_back(createKeyPackage(suite, signers.back(),
                                           {CredentialType::Basic, toBytes("member"), {}}, lifetime,
                                           false));
    }
    // Each figure is the fastest of several runs, which keeps other load on the machine out.
    Figures f{1e300, 1e300, 1e300, 1e300, 0};
    const auto creatorKey = signer();
    const int rounds = n >= 1000 ? 4 : n >= 100 ? 8 : 20;
    std::unique_ptr<StagedCommit> added;
    std::unique_ptr<Group> bob;
    for (int r = 0; r < std::max(2, rounds / 4); ++r) {
        f.add = std::min(f.add, millis([&] {
                             auto group = Group::create(
                                 suite, Bytes(16, 7), creatorKey,
                                 {CredentialType::Basic, toBytes("creator"), {}}, lifetime);
                             std::vector<KeyPackage> packages;
                             for (const auto &b : bundles)
                                 packages.push_back(b.keyPackage);
                             added = std::make_unique<StagedCommit>(
                                 group.commit(verifyKeyPackages(packages, std::nullopt), {}));
                         }));
        f.welcome = std::min(f.welcome, millis([&] {
                                 bob = std::make_unique<Group>(
                                     Group::join(*added->welcome, bundles[0], signers[0]));
                             }));
    }
    auto alice = added->next;

    for (int r = 0; r < rounds; ++r) {
        f.update = std::min(f.update, millis([&] {
                                auto update = alice.commit({}, {});
                                alice = std::move(update.next);
                                *bob = bob->applyCommit(update.message);
                            }));
    }

    const Bytes payload(1024, 1);
    for (int r = 0; r < rounds * 10; ++r) {
        f.message = std::min(f.message, millis([&] {
                                 const auto sent = alice.encrypt(payload);
                                 bob->decrypt(sent.message, {});
                             }));
    }
    f.stateBytes = serialize(bob->state()).size();
    return f;
}

// An update commit made and processed in a group whose tree has been filled in: members are
// added one at a time and each updates right after joining, as a long-lived group looks. Then
// every copath resolution holds one node and the commit cost depends on log n only.
double populatedUpdate(std::uint32_t n)
{
    const auto &suite = CipherSuite::get(CipherSuite::kAes128Gcm);
    const Lifetime lifetime{0, ~0ull};
    const Credential credential{CredentialType::Basic, toBytes("member"), {}};
    auto alice =
        Group::create(suite, Bytes(16, 9), primitives::randomBytes(32), credential, lifetime);
    std::unique_ptr<Group> bob;
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto key = primitives::randomBytes(32);
        const auto bundle = createKeyPackage(suite, key, credential, lifetime, false);
        auto added = alice.commit(verifyKeyPackages({bundle.keyPackage}, std::nullopt), {});
        alice = std::move(added.next);
        if (bob)
            *bob = bob->applyCommit(added.message);
        auto member = Group::join(*added.welcome, bundle, key);
        if (!bob) {
            bob = std::make_unique<Group>(std::move(member));
            continue;
        }
        const auto update = member.commit({}, {});
        alice = alice.applyCommit(update.message);
        *bob = bob->applyCommit(update.message);
    }
    double best = 1e300;
    for (int r = 0; r < 10; ++r) {
        best = std::min(best, millis([&] {
                            auto update = alice.commit({}, {});
                            alice = std::move(update.next);
                            *bob = bob->applyCommit(update.message);
                        }));
    }
    return best;
}

std::map<std::uint32_t, Figures> measureTsMls(const std::string &sizes)
{
    const std::string command = "node " KIVETA_TS_MLS_BENCH " " + sizes;
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        throw std::runtime_error("cannot start " + command);
    std::map<std::uint32_t, Figures> out;
    char line[4096];
    while (fgets(line, sizeof line, pipe.get())) {
        const auto j = nlohmann::json::parse(line);
        out[j["n"].get<std::uint32_t>()] = {j["add"], j["welcome"], j["update"], j["message"], 0};
    }
    return out;
}

void print(const std::string &name, double value, const char *unit, const char *op, double target)
{
    std::printf("BENCH %s %.3f %s target %s %g\n", name.c_str(), value, unit, op, target);
}

} // namespace
} // namespace kiveta::mls

int main()
{
    using namespace kiveta::mls;
    const std::uint32_t sizes[] = {2, 10, 100, 1000};
    std::map<std::uint32_t, Figures> ours;
    for (auto n : sizes)
        ours[n] = measure(n);
    const auto theirs = measureTsMls("2 10 100 1000");
    if (theirs.size() != std::size(sizes)) {
        std::fprintf(stderr, "ts-mls benchmark failed (run npm ci in core/mls/interop)\n");
        return 1;
    }
    for (auto n : sizes) {
        const auto &o = ours[n];
        const auto &t = theirs.at(n);
        const auto tag = std::to_string(n);
        print("mls_add_" + tag + "_vs_ts_mls", t.add / o.add, "ratio", ">=", 10);
        print("mls_welcome_" + tag + "_vs_ts_mls", t.welcome / o.welcome, "ratio", ">=", 10);
        print("mls_commit_" + tag + "_vs_ts_mls", t.update / o.update, "ratio", ">=", 10);
        print("mls_message_1k_" + tag + "_vs_ts_mls", t.message / o.message, "ratio", ">=", 10);
        std::printf("# n=%u ours: add %.3f ms, welcome %.3f ms, update %.3f ms, message %.4f ms;"
                    " ts-mls: add %.1f ms, welcome %.1f ms, update %.1f ms, message %.3f ms\n",
                    n, o.add, o.welcome, o.update, o.message, t.add, t.welcome, t.update,
                    t.message);
    }
    // Logarithmic growth: from 100 to 1000 members an update may cost at most 3 times more
    // (log ratio 1.5; linear growth would be 10). Measured in filled-in trees: right after one
    // big add the tree's inner nodes are blank and any update must encrypt to every member.
    const auto filled100 = populatedUpdate(100);
    const auto filled1000 = populatedUpdate(1000);
    std::printf("# filled-in tree update: n=100 %.3f ms, n=1000 %.3f ms\n", filled100, filled1000);
    print("mls_commit_filled_growth_1000_vs_100", filled1000 / filled100, "ratio", "<=", 3);
    print("mls_state_1000_members", static_cast<double>(ours[1000].stateBytes) / 1024, "KiB", "<",
          2048);
    return 0;
}
