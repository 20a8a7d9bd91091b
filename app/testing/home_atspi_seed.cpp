// The other side of the home screen's accessibility test: it runs the local backend, registers
// the account the program signs in to (with a password, through the program's own sign-up) and a
// second person, and once asked makes real chats between the two with messages from that person.
//
// It talks in lines. Out: "api <base url>", then "account <email>" once both people exist; after
// "chats" comes in, "chats <json>" naming each chat with the number of messages it got. The backend
// stops and the tool ends when its input closes.

#include "app/crypto/crypto_test_support.h"
#include "app/messaging/sync/sync_engine_test_support.h"
#include "app/testing/atspi_accounts.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"

#include <QElapsedTimer>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <string>

using namespace kiveta;
using namespace kiveta::testing;
using namespace std::chrono_literals;

namespace {

constexpr auto kCallTimeout = 60s;
// How long the program may take after its sign-in to publish its device's key packages.
constexpr auto kDeviceTimeout = 60s;

// Retries while the account has no device with key packages: the program publishes them a
// moment after its sign-in.
template<typename Make>
auto whenTheDeviceIsUp(Make make)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        try {
            return make();
        } catch (const ApiException &) {
            if (std::chrono::milliseconds(clock.elapsed()) > kDeviceTimeout)
                throw;
        }
        waitUntil([] { return false; }, 500ms);
    }
}

void send(SyncEngine &sync, TestDevice &device, const GroupRecord &chat, const QStringList &texts)
{
    for (const QString &text : texts) {
        MessagePayload payload;
        payload.text = text;
        runTask(sync.send(runTask(groupOf(device.client(), chat.id)), payload), kCallTimeout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return runSeedingClient(argc, argv, "home_atspi_seed",
                            [](BackendFixture &backend, const QString &password) {
        const AtspiAccount anna =
            registerAtspiAccount(backend, QStringLiteral("anna"), QStringLiteral("Анна"), password);
        const QString &annaId = anna.id;
        TestPerson boris(backend);
        const BackendReply me = backend.call("GET", QStringLiteral("/users/me"), nullptr,
                                             boris.account.session.accessToken);
        const std::string borisName = me.json.value("displayName", std::string());
        sayLine("account " + anna.email.toStdString());

        std::string command;
        while (std::getline(std::cin, command)) {
            if (command != "chats") {
                std::fprintf(stderr, "unknown command: %s\n", command.c_str());
                return 2;
            }
            GroupEngine &engine = boris.device().engine();
            const GroupRecord direct = whenTheDeviceIsUp(
                [&] { return runTask(engine.createDirectChat(annaId), kCallTimeout).group; });
            const GroupRecord trip = runTask(
                engine.createGroupChat(QStringLiteral("Поход на Эльбрус"), {annaId}), kCallTimeout);
            AccountMessageStore store = messageStoreOf(boris.device());
            SyncEngine sync(syncEngineSetupOf(boris.device(), store));
            const QStringList directTexts{QStringLiteral("Привет! Ты с нами?")};
            const QStringList tripTexts{QStringLiteral("Выходим в семь"),
                                        QStringLiteral("Берём палатку"),
                                        QStringLiteral("Кто везёт газ?")};
            send(sync, boris.device(), direct, directTexts);
            send(sync, boris.device(), trip, tripTexts);
            nlohmann::json chats = nlohmann::json::array();
            chats.push_back({{"title", borisName}, {"messages", directTexts.size()}});
            chats.push_back({{"title", trip.name.value_or(QString()).toStdString()},
                             {"messages", tripTexts.size()}});
            sayLine("chats " + chats.dump());
        }
        return 0;
    });
}
