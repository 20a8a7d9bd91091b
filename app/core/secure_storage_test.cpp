/*
 * Checks when SecureStorage answers from what was read ahead and when it asks the storage, and
 * which replies fromChannel accepts. The storage tests tell the two sources apart by putting
 * different keys in each, so a value or its absence shows who answered. What is held lives in
 * static state per service, so the order of writes, holds and reads within a test matters.
 */
#include "app/core/secure_storage.h"

#include "app/core/key_store_test_support.h"
#include "app/testing/run_task.h"

#include <QVariantMap>
#include <gtest/gtest.h>
#include <qt6keychain/keychain.h>

using namespace kiveta;
using namespace std::chrono_literals;
using kiveta::testing::runTask;
using kiveta::testing::waitUntil;
using Kind = SecureStorageReadAhead::Kind;

namespace {

SecureStorageReadAhead entries(QHash<QString, QString> entries)
{
    return {Kind::entries, std::move(entries), {}};
}

} // namespace

TEST(SecureStorageTest, EntriesReadAheadAnswerTheServicesReadsUntilItChanges)
{
    const SecureStorage storage = kiveta::testing::freshSecureStorage();
    // Written before the hold, since a write under the service would drop it. The key is in the
    // storage but not among the held entries.
    runTask(storage.write(QStringLiteral("stored"), QStringLiteral("в хранилище")));
    SecureStorage::takeReadAhead(storage.service(), QStringLiteral("session"),
                                 entries({{QStringLiteral("session"), QStringLiteral("заранее")}}));
    // An empty hold under another name; if services were not kept apart, it would replace the one
    // above and "session" would read as none.
    SecureStorage::takeReadAhead(QStringLiteral("another service"), QStringLiteral("session"),
                                 entries({}));
    EXPECT_EQ(runTask(storage.read(QStringLiteral("session"))), QStringLiteral("заранее"));
    // Read twice because entries, unlike a failure, are not used up by a read.
    EXPECT_EQ(runTask(storage.read(QStringLiteral("session"))), QStringLiteral("заранее"));
    EXPECT_EQ(runTask(storage.read(QStringLiteral("stored"))), std::nullopt)
        << "what the platform read is the whole service";

    // A write to an unrelated key is enough to drop everything held for the service.
    runTask(storage.write(QStringLiteral("other"), QStringLiteral("новое")));
    EXPECT_EQ(runTask(storage.read(QStringLiteral("stored"))), QStringLiteral("в хранилище"))
        << "a write makes the storage itself answer again";
    // This key existed only among the held entries, so the storage has none.
    EXPECT_EQ(runTask(storage.read(QStringLiteral("session"))), std::nullopt);

    // An empty hold makes every key read as absent, hiding "stored" until the 50 ms timer drops
    // it.
    SecureStorage::takeReadAhead(storage.service(), QStringLiteral("session"), entries({}), 50ms);
    EXPECT_EQ(runTask(storage.read(QStringLiteral("stored"))), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return runTask(storage.read(QStringLiteral("stored"))).has_value(); }))
        << "not kept past its lifetime";
    runTask(storage.remove(QStringLiteral("stored")));
    runTask(storage.remove(QStringLiteral("other")));
}

TEST(SecureStorageTest, AFailureReadAheadIsThrownOnceForTheFirstKey)
{
    const SecureStorage storage = kiveta::testing::freshSecureStorage();
    // Pairs each kind of failure with the keychain code it must be thrown as.
    const struct
    {
        Kind kind;
        int code;
    } failures[] = {{Kind::locked, QKeychain::AccessDenied}, {Kind::failed, QKeychain::OtherError}};
    for (const auto &failure : failures) {
        SecureStorage::takeReadAhead(storage.service(), QStringLiteral("session"),
                                     {failure.kind, {}, QStringLiteral("служба молчит")});
        // Also shows that reading another key does not use up the failure: the read of "session"
        // below still throws.
        EXPECT_EQ(runTask(storage.read(QStringLiteral("other"))), std::nullopt)
            << "other keys ask the storage";
        try {
            runTask(storage.read(QStringLiteral("session")));
            ADD_FAILURE() << "the failure throws as the storage's own would";
        } catch (const SecureStorageError &error) {
            EXPECT_EQ(error.code, failure.code);
            EXPECT_EQ(error.message, QStringLiteral("служба молчит"));
        }
        // The throw erased the record, so this read reaches the storage, where "session" was never
        // written.
        EXPECT_EQ(runTask(storage.read(QStringLiteral("session"))), std::nullopt) << "once";
    }
}

TEST(SecureStorageReadAheadTest, TakesOnlyTheChannelsForm)
{
    const auto read = SecureStorageReadAhead::fromChannel(QVariantMap{
        {QStringLiteral("kind"), QStringLiteral("entries")},
        {QStringLiteral("entries"), QVariantMap{{QStringLiteral("session"), QStringLiteral("x")}}}});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->kind, Kind::entries);
    EXPECT_EQ(read->entries, (QHash<QString, QString>{{QStringLiteral("session"), QStringLiteral("x")}}));
    const auto locked = SecureStorageReadAhead::fromChannel(QVariantMap{
        {QStringLiteral("kind"), QStringLiteral("locked")}, {QStringLiteral("message"), QStringLiteral("m")}});
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->kind, Kind::locked);
    EXPECT_EQ(locked->message, QStringLiteral("m"));
    // In turn: the entries kind without its map, an unknown kind, and a value that is no map at
    // all, whose kind therefore reads as empty.
    for (const QVariant &reply :
         {QVariant(QVariantMap{{QStringLiteral("kind"), QStringLiteral("entries")}}),
          QVariant(QVariantMap{{QStringLiteral("kind"), QStringLiteral("maybe")}}), QVariant(true)})
        EXPECT_FALSE(SecureStorageReadAhead::fromChannel(reply)) << reply.toString().toStdString();
}
