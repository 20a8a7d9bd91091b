/*
 * Checks the names, the stored form and the error cases of key slots against a fresh test storage.
 * Several tests go to the storage entry directly as well as through the slot, to compare the
 * stored text or to plant a bad value.
 */
#include "app/bridge/native_core_test_support.h"
#include "app/core/account_file_name.h"
#include "app/core/key_store_test_support.h"
#include "app/crypto/secure_key_slot.h"

#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;
using kiveta::testing::thrown;

TEST(AccountIdForFileNameTest, KeepsSafeCharactersAndReplacesTheRest)
{
    // Each unsafe character gets its own underscore, with no merging: the dot and the space give
    // two.
    EXPECT_EQ(accountIdForFileName(QStringLiteral("a. b")), QStringLiteral("a__b"));
    EXPECT_EQ(accountIdForFileName(QStringLiteral("Az09_-x")), QStringLiteral("Az09_-x"));
    // Replacement counts UTF-16 units: one for the letter, one for the slash and two for the
    // emoji, four in all.
    EXPECT_EQ(accountIdForFileName(QStringLiteral("ю/😀")), QStringLiteral("____"));
    try {
        accountIdForFileName(QString());
        ADD_FAILURE() << "the empty id was accepted";
    } catch (const InvalidArgument &error) {
        EXPECT_EQ(error.name, QStringLiteral("accountId"));
    }
}

TEST(SecureKeySlotTest, NamesItsEntryBySlotAndAccount)
{
    EXPECT_EQ(SecureKeySlot(QStringLiteral("u1")).name(), QStringLiteral("mls_state_key_v1_u1"));
    EXPECT_EQ(SecureKeySlot(QStringLiteral("device-tracks"), QStringLiteral("tracks")).name(),
              QStringLiteral("tracks_key_v1_device-tracks"));
    EXPECT_EQ(SecureKeySlot(QStringLiteral("a.b"), QStringLiteral("contact_names")).name(),
              QStringLiteral("contact_names_key_v1_a_b"));
    // Braces are needed: with parentheses the statement would parse as a declaration, and no
    // constructor would run.
    EXPECT_THROW(SecureKeySlot{QString()}, InvalidArgument);
}

TEST(SecureKeySlotTest, CreatesWritesReadsAndRemovesAKeyInTheSecureStorage)
{
    // create() draws its key from the native core, so the core must be running first.
    kiveta::testing::startNativeCoreOnce();
    const SecureStorage storage = kiveta::testing::freshSecureStorage();
    const SecureKeySlot slot(QStringLiteral("u1"), QStringLiteral("message_log"), storage);
    EXPECT_EQ(runTask(slot.read()), std::nullopt);

    const QByteArray created = runTask(slot.create());
    EXPECT_EQ(created.size(), 32);
    EXPECT_EQ(runTask(slot.read()), created);
    EXPECT_EQ(runTask(storage.read(slot.name())), QString::fromLatin1(created.toBase64()));
    // create() does not keep an existing key but overwrites it, so whatever was sealed with the
    // old one needs a copy taken earlier.
    EXPECT_NE(runTask(slot.create()), created) << "every key is new";

    const QByteArray given(32, '\x42');
    runTask(slot.write(given));
    EXPECT_EQ(runTask(slot.read()), given);
    // One byte short of a key, so it is refused before anything reaches the storage.
    EXPECT_EQ(thrown<InvalidArgument>(slot.write(QByteArray(31, 'x'))).name,
              QStringLiteral("key.length"));
    EXPECT_EQ(runTask(slot.read()), given) << "a refused write leaves the entry as it was";

    runTask(slot.remove());
    EXPECT_EQ(runTask(slot.read()), std::nullopt);
    // Removing an entry that is already gone must not throw.
    runTask(slot.remove());
}

TEST(SecureKeySlotTest, AStoredValueThatIsNotAKeyIsCorruptedWithoutQuotingIt)
{
    const SecureStorage storage = kiveta::testing::freshSecureStorage();
    const SecureKeySlot slot(QStringLiteral("u1"), QStringLiteral("chat_drafts"), storage);

    // Valid base64 of 16 bytes gets past decoding and is caught by the length check.
    runTask(storage.write(slot.name(), QString::fromLatin1(QByteArray(16, '\x01').toBase64())));
    EXPECT_EQ(thrown<StateKeyCorrupted>(slot.read()).text(),
              QStringLiteral("StateKeyCorrupted: ожидалось 32 байт, в хранилище 16"));

    // The asterisk and the exclamation mark lie outside the base64 alphabet, so decoding itself
    // fails.
    runTask(storage.write(slot.name(), QStringLiteral("secret*value!")));
    const StateKeyCorrupted corrupted = thrown<StateKeyCorrupted>(slot.read());
    EXPECT_TRUE(corrupted.message.startsWith(QStringLiteral("запись не декодируется из base64: ")));
    EXPECT_FALSE(corrupted.text().contains(QStringLiteral("secret")));
    runTask(slot.remove());
}
