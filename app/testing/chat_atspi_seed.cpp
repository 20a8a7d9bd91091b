// The backend side of the chat screen's two-program accessibility test: it runs the local
// backend and registers two people through the program's own sign-up, each to be signed in by
// a program of its own.
//
// It talks in lines. Out: "api <base url>", then "accounts <json>" with each person's e-mail,
// nick and name. The backend stops and the tool ends when its input closes.

#include "app/testing/atspi_accounts.h"
#include "app/testing/backend_fixture.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

nlohmann::json describe(const AtspiAccount &account)
{
    return {{"email", account.email.toStdString()},
            {"nick", account.nick.toStdString()},
            {"name", account.name.toStdString()}};
}

} // namespace

int main(int argc, char **argv)
{
    return runSeedingClient(argc, argv, "chat_atspi_seed",
                            [](BackendFixture &backend, const QString &password) {
        const AtspiAccount anna =
            registerAtspiAccount(backend, QStringLiteral("anna"), QStringLiteral("Анна"), password);
        const AtspiAccount boris = registerAtspiAccount(backend, QStringLiteral("boris"),
                                                        QStringLiteral("Борис"), password);
        sayLine("accounts " + nlohmann::json::array({describe(anna), describe(boris)}).dump());
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return 0;
    });
}
