#pragma once
// For tests: a secure storage under a service name of its own, once the test keyring takes
// writes (a freshly started keyring daemon creates its collection a moment after it starts).

#include "app/core/secure_storage.h"
#include "app/testing/run_task.h"

#include <QUuid>

namespace kiveta::testing {

inline SecureStorage freshSecureStorage()
{
    SecureStorage storage(QStringLiteral("online.kiveta.test.") +
                          QUuid::createUuid().toString(QUuid::WithoutBraces));
    static bool ready = false;
    for (int attempt = 0; !ready; ++attempt) {
        try {
            runTask(storage.write(QStringLiteral("probe"), QStringLiteral("probe")));
            runTask(storage.remove(QStringLiteral("probe")));
            ready = true;
        } catch (const SecureStorageError &) {
            if (attempt == 50)
                throw;
            waitUntil([] { return false; }, std::chrono::milliseconds(100));
        }
    }
    return storage;
}

} // namespace kiveta::testing
