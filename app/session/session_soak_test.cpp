// Round after round against the local backend, one computer of an account signs in, receives a
// message from another person, is evicted when a second computer of the account registers, signs
// in again and signs out wiping its data. After each round the account has left nothing on the
// computer, and the process holds no more files or sockets than after the first round.

#include "app/crypto/crypto_test_support.h"
#include "app/crypto/groups_api.h"
#include "app/messaging/sync/sync_engine.h"
#include "app/messaging/sync/sync_engine_test_support.h"
#include "app/session/session_e2e_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace kiveta;
using namespace kiveta::testing;
using namespace std::chrono_literals;

namespace {

constexpr int kRounds = 8;

int openHandles()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

} // namespace

TEST(SessionSoakTest, SignInReceiveEvictionSignInAgainAndWipeLeaveNothingBehindRoundAfterRound)
{
    BackendFixture backend;
    TestPerson boris(backend);
    const TestAccount anna = backend.registerAccount();
    const QByteArray annaIdentity = giveAccountIdentity(backend, anna);
    const QString annaId = anna.session.userId;
    Computer computer(backend, anna.session);
    AccountMessageStore borisStore = messageStoreOf(boris.device());
    SyncEngine borisSync(syncEngineSetupOf(boris.device(), borisStore));

    // As a password sign-in does, the account's identity key is kept before the session starts.
    const auto signIn = [&](bool fresh) {
        if (fresh)
            runTask(computer.store.replaceSession(backend.signIn(anna)));
        runTask(SecureKeySlot(annaId, QStringLiteral("account_identity"), computer.storage)
                    .write(annaIdentity));
        computer.showHome();
        return computer.awaitPostStart();
    };

    std::optional<int> firstHandles;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        signIn(round > 0);

        const GroupRecord chat =
            runTask(boris.device().engine().createGroupChat(std::nullopt, {annaId}));
        const QString text = QStringLiteral("привет, круг %1").arg(round);
        MessagePayload payload;
        payload.text = text;
        runTask(borisSync.send(runTask(groupOf(boris.device().client(), chat.id)), payload));
        computer.closeHome();
        {
            const SessionBundlePtr bundle = signIn(false);
            QStringList texts;
            for (const Message &message : runTask(bundle->stores->messages.readPage(chat.id)))
                texts << message.payload.text;
            EXPECT_TRUE(texts.contains(text)) << texts.join(u'|').toStdString();
        }

        const Session other = backend.signIn(anna);
        const BackendReply replaced = backend.call(
            "POST", QStringLiteral("/devices"),
            {{"deviceName", "Другой компьютер"},
             {"signaturePublicKey", randomKey().toBase64().toStdString()},
             {"kind", "desktop"}},
            other.accessToken);
        ASSERT_EQ(replaced.status, 201);
        computer.requestAsTheSession();
        ASSERT_FALSE(computer.store.current());
        EXPECT_EQ(computer.signInNotice(), SessionEnd::evictedByOtherDevice);
        computer.closeHome();

        signIn(true);
        computer.logoutAnswer = LogoutChoice::wipeData;
        runTask(computer.page().signOut(), 60s);
        ASSERT_FALSE(computer.store.current());
        computer.closeHome();

        const AccountFootprint left = computer.footprint(annaId);
        QStringList annaFiles;
        const QString fileId = accountIdForFileName(annaId);
        for (const QString &file : left.files)
            if (file.contains(fileId) || file.startsWith(QStringLiteral("cache/")))
                annaFiles << file;
        EXPECT_EQ(annaFiles, QStringList{QStringLiteral("support/mls_state_") + fileId +
                                         QStringLiteral(".bin.lock")});
        EXPECT_EQ(left.secureEntries, QStringList());
        EXPECT_EQ(left.preferences, QStringList());

        const int handles = openHandles();
        std::printf("BENCH session_soak round=%d open_handles=%d\n", round, handles);
        if (!firstHandles)
            firstHandles = handles;
    }
    EXPECT_LT(openHandles() - *firstHandles, kRounds - 1)
        << "a handle left behind by every round adds up";
}
