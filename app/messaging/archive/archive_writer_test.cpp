// The archive writer and its routes against the local backend and the real native core.

#include "app/messaging/archive/archive_writer.h"

#include "app/messaging/archive/archive_test_support.h"
#include "app/model/message_body.h"
#include "app/testing/canned_http_server.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kiveta;
using namespace kiveta::testing;

namespace {

// The fixture starts its server with this quota. It is small enough that one text of 12'000
// characters fits and a second one does not.
constexpr qint64 kLimitBytes = 20'000;

// Each test gets a server of its own and one device signed in to a new account on it, so quotas,
// faults and entries do not pass from one test to the next.
class ArchiveWriterTest : public ::testing::Test
{
protected:
    ArchiveWriterTest()
        : backend({QStringLiteral("--archive-limit-bytes"), QString::number(kLimitBytes)})
        , device(backend, backend.registerAccount().session)
    {}

    // Runs a whole backfill and gives the messages in seq order. The reported count must equal the
    // number of messages the sink took, so every test that reads back checks the counting too.
    // Without `others` the non-message entries are dropped unseen.
    QList<Message> readBack(BackfillResult *result = nullptr, QList<QByteArray> *others = nullptr)
    {
        // The sink holds the list by shared pointer, so every copy of the std::function appends to
        // the same list.
        auto messages = std::make_shared<QList<Message>>();
        ArchivedMessageSink sink = [messages](Message message) -> QCoro::Task<bool> {
            messages->append(message);
            co_return true;
        };
        OtherEntrySink other = [others](QByteArray bytes) {
            if (others)
                others->append(bytes);
        };
        const BackfillResult got = runTask(device.writer->backfillPages(sink, other));
        EXPECT_EQ(got.count, messages->size());
        if (result)
            *result = got;
        // Writes of a page run side by side, so the archive holds them in no fixed order.
        std::sort(messages->begin(), messages->end(),
                  [](const Message &a, const Message &b) { return a.seq < b.seq; });
        return *messages;
    }

    // Seals arbitrary bytes with the device's own archive key, for entries that open correctly but
    // need not be messages.
    QByteArray sealed(const QByteArray &plaintext)
    {
        return runTask(sealWithArchiveKey(device.archiveKey, plaintext));
    }

    // Goes to the routes directly, past the writer's naming and sealing, so an entry can have any
    // name and any contents. A failed assertion leaves this helper, not the test that called it.
    void putRaw(const QString &name, const QByteArray &blob)
    {
        ASSERT_TRUE(runTask(device.writer->api().put(name, blob)));
    }

    // Must stay before the device: members are built in this order, and the device's initializer
    // registers its account on the running backend.
    BackendFixture backend;
    ArchiveDevice device;
};

} // namespace

// Seven messages go into the store and four entries are expected. The link without text, the
// deleted message and the one appended with false leave nothing in the archive.
TEST_F(ArchiveWriterTest, StoredMessagesAreSealedReadBackAndDeleted)
{
    QList<Message> messages = textMessages(QStringLiteral("g1"), 1, 3);
    Message place = textMessage(QStringLiteral("g1"), 4);
    place.payload = MessagePayload{.place = PlacePayload{59.9, 30.3, QStringLiteral("Невский")}};
    Message link = textMessage(QStringLiteral("g1"), 5);
    link.payload =
        MessagePayload{.link = LinkPreview{.url = QUrl(QStringLiteral("https://a.example"))}};
    Message deleted = textMessage(QStringLiteral("g1"), 6);
    deleted.deleted = true;
    messages << place << link << deleted;
    runTask(device.store.appendHistoryPage(messages));
    runTask(device.store.appendHistory(textMessage(QStringLiteral("g1"), 7), false));

    // Seqs 1 to 4: the three texts and the place, which has something to keep without being a
    // plain text.
    const QList<Message> expected = messages.mid(0, 4);
    EXPECT_EQ(readBack(), expected);
    QList<QByteArray> entries = device.archivedEntries();
    QList<QByteArray> encoded;
    for (const Message &message : expected)
        encoded.append(encodeArchiveEntry(message));
    // Both lists are sorted by their bytes because the order of the entries is not fixed; only the
    // contents have to agree.
    std::sort(entries.begin(), entries.end());
    std::sort(encoded.begin(), encoded.end());
    EXPECT_EQ(entries, encoded);

    // The server counts the sealed blobs, which are all it ever sees.
    qint64 sealedBytes = 0;
    const ArchivePage page = runTask(device.writer->api().list(0));
    for (const ArchiveEntry &entry : page.entries)
        sealedBytes += runTask(device.writer->api().download(entry.url)).size();
    const ArchiveUsage usage = runTask(device.writer->api().usage());
    EXPECT_EQ(usage.bytes, sealedBytes);
    EXPECT_EQ(usage.limitBytes, kLimitBytes);
    EXPECT_GT(sealedBytes, entries[0].size() * 4);

    // The store reports three deletes although seq 5 never had an entry. Its missing name must not
    // stop the others: 1 and 3 go, 2 and 4 stay.
    EXPECT_EQ(runTask(device.store.deleteMessages(QStringLiteral("g1"), {1, 5, 3})), 3);
    EXPECT_EQ(device.archivedSeqs(QStringLiteral("g1")), (QList<qint64>{2, 4}));
}

TEST_F(ArchiveWriterTest, AFullOrSwitchedOffArchiveStopsWrites)
{
    const ArchiveWriter &writer = *device.writer;
    Message big = textMessage(QStringLiteral("g1"), 1);
    // 12'000 of the 20'000 bytes: the first write fits, while the second would bring the archive
    // to more than 24'000.
    big.payload.text = QString(int(kLimitBytes * 0.6), QLatin1Char('x'));
    EXPECT_TRUE(runTask(writer.write(big)));
    // Another seq makes this a second entry beside the first one.
    big.seq = 2;
    EXPECT_FALSE(runTask(writer.write(big)));
    EXPECT_TRUE(writer.full());
    EXPECT_FALSE(writer.canWrite());
    EXPECT_TRUE(recorded(QStringLiteral("архив аккаунта переполнен"), CrashSource::optional));
    // A short text would fit in the space that is left, yet it is refused: once the archive is
    // known to be full, the flag decides and not the size.
    EXPECT_FALSE(runTask(writer.write(textMessage(QStringLiteral("g1"), 3))));
    runTask(writer.deleteEntries(QStringLiteral("g1"), {1}));
    EXPECT_TRUE(device.archivedEntries().isEmpty()) << "a full archive still takes deletes";

    // The archive was on already, so no entries are removed; what matters here is that the call
    // clears the full flag.
    EXPECT_EQ(runTask(writer.putSettings(true)), 0);
    EXPECT_FALSE(writer.full());
    EXPECT_TRUE(runTask(writer.write(textMessage(QStringLiteral("g1"), 4))));

    // Switched off elsewhere: the next write learns it from the refusal.
    const ArchiveApi elsewhere(device.signedIn.client());
    // The one entry removed is seq 4, since the big message was deleted above.
    EXPECT_EQ(runTask(elsewhere.putSettings(false)).removedEntries, 1);
    EXPECT_FALSE(runTask(writer.write(textMessage(QStringLiteral("g1"), 5))));
    // An empty optional does not equal false, so this holds only if the writer has really noted
    // the refusal.
    EXPECT_EQ(writer.serverEnabled(), false);
    // Switching it on elsewhere does not reach this writer by itself. It would go on refusing
    // writes until the settings are read again.
    runTask(elsewhere.putSettings(true));
    EXPECT_TRUE(runTask(writer.refreshSettings()));
    EXPECT_TRUE(writer.canWrite());

    // An older server without the settings route: the switch stays as it was.
    injectFault(backend, QStringLiteral("/archive/settings"), {{"status", 404}});
    EXPECT_TRUE(runTask(writer.refreshSettings()));
    EXPECT_FALSE(writer.settingsRouteKnown());
    EXPECT_TRUE(runTask(writer.write(textMessage(QStringLiteral("g1"), 6))));
    // A failing route also leaves the last known value, true, in place, but the failure is
    // recorded.
    injectFault(backend, QStringLiteral("/archive/settings"), {{"status", 503}});
    EXPECT_TRUE(runTask(writer.refreshSettings()));
    EXPECT_TRUE(recorded(QStringLiteral("настройки архива: 503"), CrashSource::optional));
}

TEST_F(ArchiveWriterTest, UnreadableEntriesAreSkippedAndOtherEntriesHandedOn)
{
    runTask(device.store.appendHistoryPage(textMessages(QStringLiteral("g1"), 1, 2)));
    BackfillResult result;
    // The fault meets a single download, so one of the two messages is missing from this run.
    injectFault(backend, QStringLiteral("/archive-blob"), {{"status", 500}});
    EXPECT_EQ(readBack(&result).size(), 1);
    EXPECT_TRUE(result.complete) << "the server answered";
    EXPECT_TRUE(
        recorded(QStringLiteral("запись архива не прочиталась: 500"), CrashSource::optional));

    // These bytes were not sealed with the archive key, so opening them fails and is recorded as a
    // decrypt problem.
    putRaw(QString(32, QLatin1Char('b')), QByteArray(64, 'z'));
    // Sealed properly but not a message: it must reach the other sink byte for byte and must not
    // be counted.
    QByteArray layout(1, char(200));
    layout += "layout";
    putRaw(QString(32, QLatin1Char('c')), sealed(layout));
    runTask(device.store.appendHistory(textMessage(QStringLiteral("g1"), 3)));

    QList<QByteArray> others;
    // The message skipped after the 500 is back, because skipping leaves the entry in the archive.
    EXPECT_EQ(readBack(&result, &others), textMessages(QStringLiteral("g1"), 1, 3));
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(others, QList<QByteArray>{layout});
    EXPECT_TRUE(recorded(QStringLiteral("запись архива не открылась: "), CrashSource::decrypt));

    // Dropped connections give no answer at all, unlike the 500 above, so the run is incomplete. A
    // count of 100 is far more than the five entries need.
    injectFault(backend, QStringLiteral("/archive-blob"), {{"drop", true}, {"count", 100}});
    EXPECT_TRUE(readBack(&result).isEmpty());
    EXPECT_FALSE(result.complete);
    clearFaults(backend);

    // Without the listing there is nothing to go through, so the error reaches the caller with its
    // status.
    injectFault(backend, QStringLiteral("/archive"), {{"method", "GET"}, {"status", 502}});
    EXPECT_EQ(thrown<ApiException>(device.writer->backfillPages([](Message) -> QCoro::Task<bool> {
                  co_return true;
              })).status,
              502);
}

TEST(ArchiveApiDownload, FetchesOnlyHttpsOrTheAllowedLoopbackHostWithoutToken)
{
    TempAppFolders folders;
    Preferences preferences(QDir(folders.root()).filePath(QStringLiteral("prefs.json")));
    SessionStore sessions(freshSecureStorage(), preferences);
    CannedHttpServer server;
    Session session;
    session.userId = QStringLiteral("u1");
    // A real token in the session gives the check for an absent Authorization header its meaning.
    session.accessToken = QStringLiteral("secret-token");
    session.refreshToken = QStringLiteral("refresh");
    runTask(sessions.replaceSession(session));
    ApiClient client(sessions, server.baseUrl());
    server.answer({"GET", "/blob", 200, "sealed bytes", 0, false, "application/octet-stream"});
    server.answer({"GET", "/moved", 302, {}, 0, false, "text/plain", "/blob"});

    const QString base = server.baseUrl().toString(QUrl::StripTrailingSlash);
    const ArchiveApi allowed(client, server.baseUrl().host());
    EXPECT_EQ(runTask(allowed.download(base + QStringLiteral("/blob"))), "sealed bytes");
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().header("Authorization").isEmpty());
    // The redirect leads to a path that would answer, so a client that followed it would give the
    // bytes and raise the count of /blob to 2.
    EXPECT_EQ(thrown<ApiException>(allowed.download(base + QStringLiteral("/moved"))).status, 302);
    EXPECT_EQ(server.count("GET", QStringLiteral("/blob")), 1) << "redirects are not followed";

    // With no loopback host allowed, the same plain http address is refused before a request is
    // made.
    const ArchiveApi strict(client);
    thrown<FormatException>(strict.download(base + QStringLiteral("/blob")));
    const ArchiveApi foreign(client, QStringLiteral("example.org"));
    // Even the allowed host does not open plain http when it is not loopback, and credentials in
    // the address, another scheme or a relative path are refused as well.
    const struct
    {
        const char *url;
        bool fetchable;
    } cases[] = {{"https://cdn.example.org/a?sig=1", true},
                 {"http://example.org/a", false},
                 {"https://user:pw@cdn.example.org/a", false},
                 {"ftp://cdn.example.org/a", false},
                 {"/api/archive-blob", false}};
    for (const auto &c : cases)
        EXPECT_EQ(foreign.isFetchable(QUrl(QString::fromLatin1(c.url))), c.fetchable) << c.url;
    // Still the requests for /blob and /moved: the refused download sent nothing, and isFetchable
    // just judges the address.
    EXPECT_EQ(server.requests().size(), 2);
}
