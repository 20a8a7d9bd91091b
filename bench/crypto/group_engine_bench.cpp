// A group of 50 people on the local backend: one member's key-update commit is processed on every
// other member's device, alternately through the group engine (fetch from the server, then apply
// in the group's queue) and through the native core alone (the same fetch outside the clock, then
// the apply). Prints the time per commit and member and the engine's overhead ratio.
#include "app/bridge/native_core_test_support.h"
#include "app/crypto/crypto_test_support.h"
#include "app/testing/run_task.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace kiveta;
using kiveta::testing::runTask;
using kiveta::testing::TestPerson;

namespace {

constexpr int kMembers = 50;
constexpr int kRounds = 6;


} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The native core of this build, where the test support looks for it.
    qputenv("KIVETA_BIN_DIR", KIVETA_BENCH_BIN_DIR);
    QApplication app(argc, argv);
    kiveta::testing::startNativeCoreOnce();
    kiveta::testing::BackendFixture backend;

    std::vector<std::unique_ptr<TestPerson>> people;
    for (int i = 0; i < kMembers; ++i)
        people.push_back(std::make_unique<TestPerson>(backend));
    QStringList others;
    for (int i = 1; i < kMembers; ++i)
        others << people[i]->userId();
    TestPerson &owner = *people.front();
    const GroupRecord group =
        runTask(owner.device().engine().createGroupChat(QStringLiteral("Большой поход"), others));
    for (int i = 1; i < kMembers; ++i)
        runTask(people[i]->device().engine().processInvitesQueued());

    double engineMs = 0;
    double nativeMs = 0;
    double commitMs = 0;
    int engineApplies = 0;
    int nativeApplies = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::uint64_t before = runTask(owner.device().mls().epochOf(group.mlsGroupId));
        QElapsedTimer sending;
        sending.start();
        runTask(owner.device().engine().rotateKeys(group));
        commitMs += double(sending.nsecsElapsed()) / 1e6;
        const bool throughEngine = round % 2 == 0;
        for (int i = 1; i < kMembers; ++i) {
            auto &device = people[i]->device();
            if (throughEngine) {
                QElapsedTimer clock;
                clock.start();
                engineApplies += int(kiveta::testing::drainCommits(device, group));
                engineMs += double(clock.nsecsElapsed()) / 1e6;
            } else {
                const auto commits =
                    runTask(GroupsApi(device.client()).fetchCommitsSince(group.id, qint64(before)));
                QElapsedTimer clock;
                clock.start();
                for (const auto &commit : commits)
                    runTask(device.mls().applyCommit(group.mlsGroupId, commit.payload));
                nativeMs += double(clock.nsecsElapsed()) / 1e6;
                nativeApplies += int(commits.size());
            }
        }
    }
    const double perEngine = engineMs / std::max(1, engineApplies);
    const double perNative = nativeMs / std::max(1, nativeApplies);
    std::printf("group of %d, %d rounds: sending a commit %.2f ms; per member and commit: engine %.2f ms "
                "(%d applies), native apply alone %.2f ms (%d applies)\n",
                kMembers, kRounds, commitMs / kRounds, perEngine, engineApplies, perNative, nativeApplies);
    std::printf("BENCH group_engine_commit_50_vs_native %.3f ratio target <= 2\n", perEngine / perNative);
    return 0;
}
