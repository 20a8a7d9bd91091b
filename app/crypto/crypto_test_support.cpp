#include "app/crypto/crypto_test_support.h"

#include "app/testing/run_task.h"

#include <QRandomGenerator>
#include <QUuid>

namespace kiveta::testing {

SignedInClient::SignedInClient(const QUrl &baseUrl, const QDir &folder, Session session)
    : m_userId(session.userId)
    , m_storage(QStringLiteral("kiveta-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_preferences(
          folder.filePath(QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".json")))
    , m_store(m_storage, m_preferences)
    , m_client(m_store, baseUrl)
{
    runTask(m_store.replaceSession(std::move(session)));
}

SignedInClient::~SignedInClient()
{
    runTask(m_storage.remove(SessionStore::kEntry));
}

QByteArray randomKey()
{
    QByteArray key(32, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(key.data()), 8);
    return key;
}

} // namespace kiveta::testing
