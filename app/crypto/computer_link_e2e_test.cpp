// Linking a computer through the account's phone against the real backend, the computer joining
// the phone's chats, the refusals the scanner shows, and unlinking the computer again.

#include "app/crypto/computer_link_confirmer.h"
#include "app/crypto/computer_link_offer.h"
#include "app/crypto/crypto_test_support.h"
#include "app/crypto/own_computer_chats.h"
#include "app/server/api_failure.h"
#include "app/testing/run_task.h"

#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;
using kiveta::testing::TestDevice;
using kiveta::testing::TestPerson;

// The 43 characters come from a 32-byte SHA-256 hash: base64 gives 44 with one padding sign, and
// that sign is dropped. The URL-safe alphabet also avoids + and /. The round trip through toText
// must give back both fields unchanged.
TEST(DeviceLinkCodeTest, ParsesOnlyTwoNonEmptyFieldsAfterThePrefix)
{
    const QByteArray key = QByteArray::fromHex("00112233");
    const QString fingerprint = deviceFingerprint(key);
    EXPECT_EQ(fingerprint.size(), 43);
    EXPECT_FALSE(fingerprint.contains('=') || fingerprint.contains('+') ||
                 fingerprint.contains('/'));
    const DeviceLinkCode code{QStringLiteral("0123abcd"), fingerprint};
    EXPECT_EQ(parseLinkCode(code.toText()), code);
    // The rejected texts have, in turn, an empty fingerprint, an empty link id, three fields,
    // another number in the prefix, a single field, and no prefix at all.
    for (const char *text : {"kiveta-link:1:abc:", "kiveta-link:1::fp", "kiveta-link:1:a:b:c",
                             "kiveta-link:2:a:b", "kiveta-link:1:a", "a:b"})
        EXPECT_FALSE(parseLinkCode(QString::fromLatin1(text))) << text;
}

TEST(DeviceLinkCodeTest, RefusalTexts)
{
    EXPECT_EQ(linkFailureText(ApiException("x", 404)),
              QStringLiteral("Код не найден. Обновите его на компьютере."));
    EXPECT_EQ(linkFailureText(ApiException("x", 410)),
              QStringLiteral("Код устарел. На компьютере уже показан новый — отсканируйте его."));
    EXPECT_EQ(linkFailureText(ApiException("x", 403)),
              QStringLiteral("Подключать компьютер можно только с телефона."));
    EXPECT_EQ(linkFailureText(ApiException("сервер занят", 503)), QStringLiteral("сервер занят"));
}

namespace {

// Gives each test two accounts: anna, whose first device is a phone, and boris, whose first device
// is a computer. The backend is declared before them because both register against it while being
// built, and it is destroyed after them. The counter asked lets a test tell a refusal before the
// question to the user from one after it.
class ComputerLinkTest : public ::testing::Test
{
protected:
    // The pointer stays valid if anna gets further devices, because her vector holds them through
    // unique_ptr.
    ComputerLinkTest() { phone = &anna.device(); }

    static ComputerLinkConfirmer::Signer signerOf(TestDevice &device)
    {
        // The returned signer keeps a reference to the device's keys, so the device must outlive
        // each confirmer that uses it.
        const AccountKeys &keys = device.accountKeys();
        return [&keys](QByteArray message) { return keys.signWithAccountKey(std::move(message)); };
    }

    kiveta::testing::BackendFixture backend;
    TestPerson anna{backend, true};
    TestPerson boris{backend};
    TestDevice *phone = nullptr;
    int asked = 0;
    // Accepts whichever computer it is given. The coroutine reaches the fixture through the
    // closure, so the closure must live until the task ends; a confirmer holds its own copy for
    // that.
    ComputerLinkConfirmer::AskUser yes = [this](DeviceRecord) -> QCoro::Task<bool> {
        ++asked;
        co_return true;
    };
};

} // namespace

// Follows one computer from its offer to its removal, and the order matters: the chat exists
// before the computer is brought in, the phone adds the computer after the link is confirmed, and
// boris applies the resulting commit before he encrypts.
TEST_F(ComputerLinkTest, ThePhoneLinksTheComputerWhichJoinsItsChatsAndIsUnlinkedAgain)
{
    const GroupRecord trip =
        runTask(phone->engine().createGroupChat(QStringLiteral("Поход"), {boris.userId()}));
    // boris joins here, so that he has group state for the later commit and message.
    runTask(boris.device().engine().processInvites());

    // A new computer of the account: registered, not linked, without the account key.
    TestDevice computer(backend, backend.signIn(anna.account));
    const DeviceRecord unlinked = computer.registerDevice().device;
    EXPECT_FALSE(unlinked.linked);
    EXPECT_FALSE(unlinked.identityAnnounced);

    bool confirmedOnComputer = false;
    ComputerLinkOffer offer(DeviceLinksApi(computer.client()), unlinked,
                            [&] { confirmedOnComputer = true; });
    runTask(offer.startOffer());
    ASSERT_TRUE(offer.code());
    // Copied, since the second startOffer overwrites the code that offer.code() refers to.
    const DeviceLinkCode firstCode = *offer.code();
    runTask(offer.poll());
    EXPECT_FALSE(confirmedOnComputer);

    // A new offer replaces the old link: its code is no longer found.
    runTask(offer.startOffer());
    ComputerLinkConfirmer scanner(DeviceLinksApi(phone->client()), anna.userId(), signerOf(*phone),
                                  yes);
    EXPECT_FALSE(runTask(scanner.onCodeText(firstCode.toText())));
    EXPECT_EQ(scanner.errorText(), QStringLiteral("Код не найден. Обновите его на компьютере."));
    // Within 3 seconds the same text is not tried again.
    EXPECT_FALSE(runTask(scanner.onCodeText(firstCode.toText())));

    // A code whose fingerprint is not the computer's is refused before the user is asked.
    DeviceLinkCode altered = *offer.code();
    // The link id stays the current one, so the lookup succeeds and the refusal comes from the
    // fingerprint comparison alone.
    altered.fingerprint = deviceFingerprint("another key");
    EXPECT_FALSE(runTask(scanner.onCodeText(altered.toText())));
    EXPECT_EQ(scanner.errorText(),
              QStringLiteral("Код не совпал с компьютером на сервере. Обновите код на компьютере "
                             "и отсканируйте снова."));
    EXPECT_FALSE(runTask(scanner.onCodeText(QStringLiteral("https://example.org"))));
    EXPECT_EQ(scanner.errorText(), QStringLiteral("Это не код подключения Kiveta"));
    EXPECT_EQ(asked, 0);

    // This text differs from the one handled last, so it is taken without waiting for kRetryAfter.
    const std::optional<DeviceRecord> linked = runTask(scanner.onCodeText(offer.code()->toText()));
    ASSERT_TRUE(linked);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(linked->linked);
    EXPECT_TRUE(linked->identityAnnounced);
    // The computer's own 2-second polling sees the confirmation.
    EXPECT_TRUE(
        kiveta::testing::waitUntil([&] { return confirmedOnComputer; }, std::chrono::seconds(6)));

    // The phone brings the computer into its chats; the computer then reads them.
    OwnComputerChats own(phone->engine(), DevicesApi(phone->client()), GroupsApi(phone->client()),
                         phone->device(), anna.userId());
    runTask(own.addOwnComputerToChats(true));
    const InviteResult invites = runTask(computer.engine().processInvites());
    ASSERT_EQ(invites.joined.size(), 1);
    EXPECT_EQ(invites.joined[0].id, trip.id);
    // The single commit is the one that added the computer. Without applying it, boris would
    // encrypt for the earlier epoch, whose keys the computer does not have.
    EXPECT_EQ(kiveta::testing::drainCommits(boris.device(), trip), 1);
    const EncryptedMessage hello =
        runTask(boris.device().mls().encrypt(trip.mlsGroupId, "привет и компьютеру"));
    EXPECT_EQ(
        runTask(computer.mls().decrypt(trip.mlsGroupId, hello.ciphertext, QString())).plaintext,
        "привет и компьютеру");

    // Unlinking ends the computer's session.
    DevicesApi phoneDevices(phone->client());
    EXPECT_EQ(runTask(phoneDevices.listDevices()).size(), 2);
    runTask(phoneDevices.removeDevice(linked->id));
    EXPECT_EQ(runTask(phoneDevices.listDevices()).size(), 1);
    try {
        // Any authorised call would do here: with the session gone the server must answer 401, so
        // a normal return is the failure.
        runTask(DevicesApi(computer.client()).keyPackageStatus());
        ADD_FAILURE() << "the unlinked computer still has a session";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.status, 401);
    }
}

// Covers three ways a confirmation stops: a signer that gives no signature, requests made by the
// computer instead of the phone, and a link id unfit for a path. The link state is read back from
// the server to show that the missing signature left it pending.
TEST_F(ComputerLinkTest, APhoneWithoutTheAccountKeySendsNothing)
{
    TestDevice computer(backend, backend.signIn(anna.account));
    const DeviceRecord unlinked = computer.registerDevice().device;
    ComputerLinkOffer offer(DeviceLinksApi(computer.client()), unlinked, [] {});
    runTask(offer.startOffer());
    ComputerLinkConfirmer::Signer none = [](QByteArray) -> QCoro::Task<std::optional<QByteArray>> {
        co_return std::nullopt;
    };
    ComputerLinkConfirmer scanner(DeviceLinksApi(phone->client()), anna.userId(), none, yes);
    EXPECT_FALSE(runTask(scanner.onCodeText(offer.code()->toText())));
    EXPECT_EQ(scanner.errorText(),
              QStringLiteral("Сначала введите пароль аккаунта на этом телефоне: без него "
                             "подтвердить компьютер нечем."));
    EXPECT_EQ(runTask(DeviceLinksApi(computer.client()).linkState(offer.code()->linkId)),
              LinkState::pending);
    // The computer itself cannot confirm, and a link id that cannot stand in a path is never
    // sent.
    ComputerLinkConfirmer fromComputer(DeviceLinksApi(computer.client()), anna.userId(),
                                       signerOf(*phone), yes);
    // The signer is still the phone's, so the refusal rests on the requests going out in the
    // computer's session.
    EXPECT_FALSE(runTask(fromComputer.onCodeText(offer.code()->toText())));
    EXPECT_EQ(fromComputer.errorText(),
              QStringLiteral("Подключать компьютер можно только с телефона."));
    // The two non-empty fields, .. and fp, pass parseLinkCode, so the text gets as far as building
    // the path, where the id is rejected.
    EXPECT_FALSE(runTask(scanner.onCodeText(QStringLiteral("kiveta-link:1:..:fp"))));
    EXPECT_EQ(scanner.errorText(), QStringLiteral("Это не код подключения Kiveta"));
    EXPECT_FALSE(scanner.busy());
}
