// The chat-list refresh of an account with 500 groups (each shared with one other person) on
// the local backend: the first refresh of a new home state (the list comes whole and every group
// is fetched) and the next one (the list answers 304 to its entity tag), against the first
// refresh's requests sent as bare authorised GETs, four at a time, with nothing decoded or
// stored. Rounds interleave the three; each keeps its fastest round.

#include "app/bridge/native_core_test_support.h"
#include "app/chats/for_each_concurrently.h"
#include "app/testing/run_task.h"
#include "app/ui/home/home_chats_test_support.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace kiveta;
using kiveta::testing::Home;
using kiveta::testing::runTask;
using kiveta::testing::TestPerson;

namespace {

constexpr int kGroups = 500;
constexpr int kRounds = 5;
constexpr std::chrono::minutes kTimeout{5};

QCoro::Task<void> get(ApiClient *client, QString path)
{
    co_await client->sendAuthorised(jsonRequest("GET", std::move(path)));
}

// The refresh's own requests: the invites, the list, and per group its commits since the
// group's epoch and its messages after the last one stored.
QCoro::Task<void> bareGets(ApiClient *client, QList<GroupRecord> groups)
{
    co_await get(client, QStringLiteral("/groups/invites"));
    co_await get(client, QStringLiteral("/groups"));
    std::function<QCoro::Task<void>(GroupRecord)> perGroup =
        [client](GroupRecord group) -> QCoro::Task<void> {
        const QString base = QStringLiteral("/groups/") + group.id;
        co_await get(client, base + QStringLiteral("/commits?since=") + QString::number(group.epoch));
        co_await get(client, base + QStringLiteral("/messages?after=0&limit=") +
                                 QString::number(SyncEngine::kPageSize));
    };
    co_await forEachConcurrently<GroupRecord>(std::move(groups), std::move(perGroup));
}

double millisOf(const std::function<void()> &run)
{
    QElapsedTimer clock;
    clock.start();
    run();
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KIVETA_BIN_DIR", KIVETA_BENCH_BIN_DIR);
    QApplication app(argc, argv);
    kiveta::testing::startNativeCoreOnce();
    kiveta::testing::BackendFixture backend;
    TestPerson anna(backend);
    TestPerson boris(backend);
    ApiClient &client = anna.device().client();
    // Half made by each of the two, so that neither passes the server's rate of package claims;
    // the untimed refresh below joins Boris's half.
    for (int i = 0; i < kGroups; ++i) {
        TestPerson &maker = i % 2 == 0 ? anna : boris;
        const QString other = i % 2 == 0 ? boris.userId() : anna.userId();
        runTask(maker.device().engine().createGroupChat(QStringLiteral("Группа %1").arg(i), {other}),
                kTimeout);
    }
    QList<GroupRecord> groups;
    {
        Home joining(anna.device());
        if (!runTask(joining.chats->refreshChatList(), kTimeout) ||
            joining.chats->state().groups->size() != kGroups) {
            std::fprintf(stderr, "the first refresh did not list the %d groups\n", kGroups);
            return 1;
        }
        groups = *joining.chats->state().groups;
    }

    double first = 1e12;
    double cached = 1e12;
    double bare = 1e12;
    for (int round = 0; round < kRounds; ++round) {
        // A new home state, as after a start: nothing fetched yet and no tag for the list.
        GroupsApi::clearListCache(client);
        Home home(anna.device());
        first = std::min(first, millisOf([&] { runTask(home.chats->refreshChatList(), kTimeout); }));
        cached = std::min(cached, millisOf([&] { runTask(home.chats->refreshChatList(), kTimeout); }));
        bare = std::min(bare, millisOf([&] { runTask(bareGets(&client, groups), kTimeout); }));
    }
    std::printf("%d groups, fastest of %d rounds: refresh %.1f ms, with the list's tag %.1f ms, "
                "bare GETs %.1f ms\n",
                kGroups, kRounds, first, cached, bare);
    // The first refresh is bound by what its requests cost: three times the bare GETs.
    std::printf("BENCH chat_list_refresh_500_ms %.1f ms target <= %.1f\n", first, 3 * bare);
    std::printf("BENCH chat_list_refresh_500_cached_ms %.1f ms target <= 100\n", cached);
    std::printf("BENCH chat_list_refresh_500_vs_bare_get %.2f ratio target <= 3\n", first / bare);
    return 0;
}
