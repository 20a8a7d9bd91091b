#include "app/testing/atspi_accounts.h"

#include "app/core/key_store_test_support.h"
#include "app/core/preferences.h"
#include "app/server/account_auth.h"
#include "app/server/native_keys.h"
#include "app/shell/app_services.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <QUuid>

#include <cstdio>

using namespace std::chrono_literals;

namespace kiveta::testing {

void sayLine(const std::string &line)
{
    std::fputs((line + '\n').c_str(), stdout);
    std::fflush(stdout);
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
    account.id = store.current()->userId;
    runTask(store.clear());
    return account;
}

} // namespace kiveta::testing
