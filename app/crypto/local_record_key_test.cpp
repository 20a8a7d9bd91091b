/*
 * Tests LocalRecordKey against real sealing and a fresh storage: one shared key load, no
 * replacement of an unusable slot, and the sealed JSON format. The tests reach the same slot
 * beside the holder, to see or change what it will load.
 */
#include "app/bridge/core_errors.h"
#include "app/bridge/native_core_test_support.h"
#include "app/core/key_store_test_support.h"
#include "app/crypto/local_record_key.h"
#include "app/testing/temp_app_folders.h"

#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

namespace {

class LocalRecordKeyTest : public ::testing::Test
{
protected:
    void SetUp() override { kiveta::testing::startNativeCoreOnce(); }

    SecureKeySlot slot() const
    {
        // Each call builds a new slot object over the same storage and name, so all of them refer
        // to one entry.
        return SecureKeySlot(QStringLiteral("u1"), QStringLiteral("contact_names"), m_storage);
    }

    const SecureStorage m_storage = kiveta::testing::freshSecureStorage();
};

QCoro::Task<std::pair<QByteArray, QByteArray>> sealTwiceAtOnce(const LocalRecordKey &key)
{
    // QCoro tasks run at once up to their first suspension, so both seals are started before
    // either is awaited.
    auto first = key.seal(QByteArrayLiteral("one"));
    auto second = key.seal(QByteArrayLiteral("two"));
    std::pair<QByteArray, QByteArray> sealed;
    sealed.first = co_await std::move(first);
    sealed.second = co_await std::move(second);
    co_return sealed;
}

} // namespace

TEST_F(LocalRecordKeyTest, CreatesOneKeyOnFirstUseThatALaterHolderReads)
{
    const LocalRecordKey holder(slot());
    // Two seals at the same moment share one load, so only one key is ever made.
    const auto [one, two] = runTask(sealTwiceAtOnce(holder));
    const QByteArray stored = *runTask(slot().read());
    EXPECT_EQ(runTask(holder.localRecordKey()), stored);

    // A new holder has no key in memory and must load the stored one.
    const LocalRecordKey later(slot());
    EXPECT_EQ(runTask(later.open(one)), QByteArrayLiteral("one"));
    EXPECT_EQ(runTask(later.open(two)), QByteArrayLiteral("two"));
    runTask(slot().remove());
}

TEST_F(LocalRecordKeyTest, NeverReplacesASlotThatHoldsNoUsableKey)
{
    const QByteArray sealed = runTask(LocalRecordKey(slot()).seal(QByteArrayLiteral("record")));
    const QByteArray key = *runTask(slot().read());
    runTask(m_storage.write(slot().name(), QStringLiteral("not base64!")));

    const LocalRecordKey holder(slot());
    // The failed load is not remembered, so open below tries again and fails the same way.
    EXPECT_THROW(runTask(holder.seal(QByteArrayLiteral("new"))), StateKeyCorrupted);
    EXPECT_THROW(runTask(holder.open(sealed)), StateKeyCorrupted);
    // The unusable text is still there: no new key was written over it.
    EXPECT_EQ(runTask(m_storage.read(slot().name())), QStringLiteral("not base64!"));

    // Once the slot reads again, the same holder opens what was sealed before.
    runTask(slot().write(key));
    EXPECT_EQ(runTask(holder.open(sealed)), QByteArrayLiteral("record"));
    runTask(slot().remove());
}

TEST_F(LocalRecordKeyTest, SealsPreferenceValuesAsBase64Text)
{
    const LocalRecordKey holder(slot());
    nlohmann::ordered_json value;
    value["u2"] = "Аня";
    value["count"] = 3;
    const QString stored = runTask(holder.sealJson(value));
    // Looks at the decoded bytes, since base64 text would hide the name even if it were unsealed.
    EXPECT_FALSE(QByteArray::fromBase64(stored.toLatin1()).contains("Аня"));
    EXPECT_EQ(runTask(holder.openJson(stored)), value);

    EXPECT_THROW(runTask(holder.openJson(QStringLiteral("*not base64*"))), FormatException);
    // 0xC3 announces a two-byte character, but 0x28 is no continuation byte. Sealing it directly
    // gets past the base64 and opening steps, so the UTF-8 check is what fails.
    const QByteArray notUtf8 = runTask(holder.seal(QByteArray("\xc3\x28")));
    EXPECT_THROW(runTask(holder.openJson(QString::fromLatin1(notUtf8.toBase64()))),
                 FormatException);
    runTask(slot().remove());
}
