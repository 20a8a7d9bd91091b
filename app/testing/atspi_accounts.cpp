/*
 * Gives seeding clients a common main and creates their accounts. runSeedingClient starts the
 * native core, then the backend, and lends the backend to the caller's play function, which can
 * pass it on to registerAtspiAccount. That function signs up through services built for the one
 * call, clears their session and returns the account's details.
 */
#include "app/testing/atspi_accounts.h"

#include "app/bridge/native_core_test_support.h"
#include "app/core/key_store_test_support.h"
#include "app/core/preferences.h"
#include "app/server/account_auth.h"
#include "app/server/native_keys.h"
#include "app/shell/app_services.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QApplication>
#include <QDir>
#include <QUuid>

#include <cstdio>

using namespace std::chrono_literals;

namespace kiveta::testing {

void sayLine(const std::string &line)
{
    // Standard output is usually block-buffered when it goes to a pipe, so without the flush the
    // reader could wait for a line still held in this process.
    std::fputs((line + '\n').c_str(), stdout);
    std::fflush(stdout);
}

int runSeedingClient(int argc, char **argv, const char *name,
                     const std::function<int(BackendFixture &backend, const QString &password)> &play)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <password>\n", argv[0]);
        return 2;
    }
    const QString password = QString::fromUtf8(argv[1]);
    try {
        startNativeCoreOnce();
        // The backend lives as long as play runs; its destructor stops the server on a return and
        // on an exception alike.
        BackendFixture backend;
        sayLine("api " + backend.baseUrl().toString().toStdString());
        return play(backend, password);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        return 1;
    }
}

AtspiAccount registerAtspiAccount(BackendFixture &backend, const QString &prefix,
                                  const QString &displayName, const QString &password)
{
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(10);
    AtspiAccount account;
    account.email = prefix + QLatin1Char('.') + tag + QStringLiteral("@example.org");
    account.nick = normalizeUsername(prefix + QLatin1Char('_') + tag.right(8));
    account.name = displayName;

    TempAppFolders folders;
    Preferences preferences(QDir(folders.root()).filePath(QStringLiteral("prefs.json")));
    const SecureStorage storage = freshSecureStorage();
    SessionStore store(storage, preferences);
    ApiClient api(store, backend.baseUrl());
    AppServices services(api, store, preferences, nativeCoreKeys());
    services.storage = storage;
    runTask(services.accountAuth.registerAccount(displayName, account.email, password,
                                                 account.nick),
            60s);
    // The id comes from the session that registration left in the store, so it is read before the
    // store is cleared.
    account.id = store.current()->userId;
    runTask(store.clear());
    return account;
}

} // namespace kiveta::testing
