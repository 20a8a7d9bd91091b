/*
 * Tests uploading, opening and cleaning of attachments with the native core running. Whole
 * journeys use the local backend, where a sending and a receiving device share nothing but the
 * server and the record. A canned server takes its place where the exact reply or the request
 * headers matter. The cleaning is tested apart, on files placed with chosen ages and sizes. Many
 * cases end by listing the attachments folder, since a name left there shows that a failure was
 * not tidied up.
 */
#include "app/messaging/attachment_store.h"

#include "app/bridge/native_core_test_support.h"
#include "app/core/app_exceptions.h"
#include "app/core/task_helpers.h"
#include "app/crypto/crypto_test_support.h"
#include "app/messaging/attachment_save_target.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/canned_http_server.h"
#include "app/testing/run_task.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;
using testing::BackendFixture;
using testing::CannedAnswer;
using testing::CannedHttpServer;
using testing::runTask;
using testing::SignedInClient;
using testing::thrown;

// Fills whole 32-bit words, so the size has to be a multiple of 4; with any other size the last
// bytes would stay uninitialized.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Replaces the contents of an existing file. The data is flushed when the file object goes out of
// scope, so it can be read as soon as this returns.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// A missing file reads as empty, so comparing with non-empty contents also shows that the file
// exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sorted by name, so a test can compare with a fixed list. Subfolders are not listed.
QStringList namesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// One running copy of the application: its own cache folder and signed-in client.
struct Device
{
    Device(const QUrl &base, const Session &session)
        : client(base, QDir(folder.path()), session)
        , store(client.client(), base, folder.filePath(u"cache"_s))
    {}
    // Asking for the folder also creates it and does its first work, so files a test places
    // afterwards are not removed by that work.
    QString dir() { return runTask(store.attachmentsDir()); }

    // The order matters: the client and the store take paths inside this folder, and the store is
    // built on the client. Destruction runs the other way, so the folder is removed last.
    QTemporaryDir folder;
    SignedInClient client;
    AttachmentStore store;
};

class AttachmentStoreTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testing::startNativeCoreOnce(); }

    QString source(const QByteArray &contents, const QString &name = u"report.pdf"_s)
    {
        const QString path = m_sources.filePath(name);
        writeFile(path, contents);
        return path;
    }

    QTemporaryDir m_sources;
};

class AttachmentBackendTest : public AttachmentStoreTest
{
protected:
    // Gives another device of the same account. With false it takes the session from the
    // registration, otherwise it signs in anew, so the two devices have separate sessions.
    std::unique_ptr<Device> device(bool newSession = true)
    {
        return std::make_unique<Device>(
            m_backend.baseUrl(), newSession ? m_backend.signIn(m_account) : m_account.session);
    }
    // Makes the backend break off the next `count` blob downloads after `afterBytes` bytes each.
    // Uploads are not affected, since only GET is matched.
    void cutDownloads(qint64 afterBytes, int count)
    {
        m_backend.call("POST", u"/_test/faults"_s,
                       {{"path", "/blobs/"},
                        {"method", "GET"},
                        {"cutAfterBytes", afterBytes},
                        {"count", count}});
    }

    // Must come before the account, whose initializer registers on it.
    BackendFixture m_backend;
    testing::TestAccount m_account = m_backend.registerAccount();
};

TEST(AttachmentFileKey, KeepsPlainTokensAndHashesEverythingElse)
{
    EXPECT_EQ(attachmentFileKey(u"0123456789abcdef0123456789abcdef"_s),
              u"0123456789abcdef0123456789abcdef"_s);
    EXPECT_EQ(attachmentFileKey(u"k_1-A"_s), u"k_1-A"_s);
    // The repeated x is one character over the limit of 48; the others are empty or hold a
    // character outside the plain set. Each becomes a hash of 64 digits, with no separator that
    // could lead out of the folder.
    for (const QString &key : {u""_s, u"."_s, u".."_s, u"../../outside"_s, u"a/b"_s, u"a\\b"_s,
                               u"ключ"_s, u"x"_s.repeated(49), u"a%2Fb"_s}) {
        const QString name = attachmentFileKey(key);
        EXPECT_EQ(name.size(), 64) << key.toStdString();
        EXPECT_TRUE(name.contains(QRegularExpression(u"^[0-9a-f]{64}$"_s)));
    }
    EXPECT_NE(attachmentFileKey(u"../a"_s), attachmentFileKey(u"../b"_s));
}

TEST(SavedFileName, UsesAShortPlainExtensionOrJpg)
{
    // The upper-case extension is lowered and kept. The others fall back to .jpg: no dot at all,
    // seven letters after the last dot where five are allowed, and a dash in the extension.
    const struct
    {
        QString name;
        QString expected;
    } cases[] = {{u"Report.PDF"_s, u"kiveta-k1.pdf"_s},
                 {u"photo"_s, u"kiveta-k1.jpg"_s},
                 {u"archive.tar.gzipped"_s, u"kiveta-k1.jpg"_s},
                 {u"odd.p-f"_s, u"kiveta-k1.jpg"_s}};
    for (const auto &c : cases)
        EXPECT_EQ(savedFileName(AttachmentRecord{u"k1"_s, {}, c.name}), c.expected);
    // Key and extension are judged apart: the key is hashed, and the plain .png is still kept.
    EXPECT_EQ(savedFileName(AttachmentRecord{u"../x"_s, {}, u"a.png"_s}),
              u"kiveta-"_s + attachmentFileKey(u"../x"_s) + u".png"_s);
}

TEST(PicturesFolder, FallsBackToTheProfileFolder)
{
    // No shell folder table here: the profile's Pictures folder, then the profile itself.
    QTemporaryDir profile;
    // The environment belongs to the whole process, so the old value is put back at the end for
    // the tests that follow.
    const QByteArray saved = qgetenv("USERPROFILE");
    qputenv("USERPROFILE", profile.path().toLocal8Bit());
    EXPECT_EQ(runTask(picturesFolder()), profile.path());
    QDir(profile.path()).mkdir(u"Pictures"_s);
    EXPECT_EQ(runTask(picturesFolder()), QDir(profile.path()).filePath(u"Pictures"_s));
    qputenv("USERPROFILE", saved);
}

TEST_F(AttachmentBackendTest, TravelsEncryptedToAnotherDevice)
{
    const QByteArray contents = randomBytes(300'000);
    auto sender = device(false);
    const AttachmentRecord record =
        runTask(sender->store.uploadAttachment(source(contents), u"application/pdf"_s));
    EXPECT_EQ(record.name, u"report.pdf"_s);
    EXPECT_EQ(record.mime, u"application/pdf"_s);
    // The size is that of the source, not of the larger encrypted file that was sent.
    EXPECT_EQ(record.size, contents.size());
    EXPECT_EQ(record.key.size(), 32);
    EXPECT_FALSE(record.preview);
    EXPECT_TRUE(namesIn(sender->dir()).isEmpty()) << "no upload file is left";

    auto receiver = device();
    EXPECT_FALSE(runTask(receiver->store.isAttachmentCached(record)));
    // The tile and the viewer asking at once share one download.
    QString first;
    QString second;
    std::vector<QCoro::Task<void>> both;
    // The coroutines get their data as parameters, which are kept in the coroutine frame. Captures
    // would live in the lambda object, which is gone at the end of this statement while the
    // coroutine may still be suspended.
    for (QString *result : {&first, &second})
        both.push_back(
            [](AttachmentStore &store, AttachmentRecord r, QString *out) -> QCoro::Task<void> {
                *out = co_await store.decryptedAttachment(r);
            }(receiver->store, record, result));
    runTask(whenAll(std::move(both)));
    EXPECT_EQ(first, second);
    EXPECT_EQ(readFile(first), contents);
    EXPECT_EQ(QFileInfo(first).fileName(), u"plain2-"_s + record.storageKey);
    EXPECT_TRUE(runTask(receiver->store.isAttachmentCached(record)));
    const QString encrypted = QDir(receiver->dir()).filePath(u"enc-"_s + record.storageKey);
    // A stretch of the source found in the cached file would mean that it was stored unencrypted.
    EXPECT_FALSE(readFile(encrypted).contains(contents.first(64)));

    // With the server gone, the plain copy and then the cached ciphertext still open.
    m_backend.stop();
    EXPECT_EQ(runTask(receiver->store.decryptedAttachment(record)), first);
    // Removing the plain copy makes the next call decrypt from the ciphertext, the one source left
    // with the server stopped.
    runTask(deletePlainAttachmentFiles(receiver->store));
    EXPECT_EQ(namesIn(receiver->dir()), QStringList{u"enc-"_s + record.storageKey});
    EXPECT_EQ(readFile(runTask(receiver->store.decryptedAttachment(record))), contents);
}

TEST_F(AttachmentBackendTest, CiphertextThatDoesNotDecryptIsFetchedAgain)
{
    const QByteArray contents = randomBytes(100'000);
    auto sender = device(false);
    const AttachmentRecord record =
        runTask(sender->store.uploadAttachment(source(contents), u"image/jpeg"_s));
    auto receiver = device();
    AttachmentRecord wrongKey = record;
    // The storage key stays the same, so the right ciphertext is downloaded and just the
    // decryption fails.
    wrongKey.key = QByteArray(32, '\x01');
    thrown<CoreError>(receiver->store.decryptedAttachment(wrongKey));
    // The failed ciphertext is gone too, so the right key below starts from a new download.
    EXPECT_TRUE(namesIn(receiver->dir()).isEmpty());
    EXPECT_EQ(readFile(runTask(receiver->store.decryptedAttachment(record))), contents);
}

TEST_F(AttachmentBackendTest, InterruptedDownloadResumesWithARange)
{
    const QByteArray contents = randomBytes(1'000'000);
    auto sender = device(false);
    const AttachmentRecord record =
        runTask(sender->store.uploadAttachment(source(contents), u"video/mp4"_s));
    auto receiver = device();
    const QString part = QDir(receiver->dir()).filePath(u"enc-"_s + record.storageKey + u".part"_s);

    // Each of the next two replies stops after 600 000 bytes: only a request that continues from
    // the part (and so asks for the remaining ~400 000) can finish.
    cutDownloads(600'000, 2);
    const auto cut = thrown<ApiException>(receiver->store.decryptedAttachment(record));
    // The connection broke in the middle of the body, so the exception carries no HTTP status.
    EXPECT_FALSE(cut.status);
    // The part survives the failure at its full length; the next request continues from there.
    EXPECT_EQ(QFileInfo(part).size(), 600'000);
    EXPECT_EQ(readFile(runTask(receiver->store.decryptedAttachment(record))), contents);
    EXPECT_FALSE(QFileInfo::exists(part));
}

TEST_F(AttachmentBackendTest, DamagedPartialDownloadIsDiscarded)
{
    const QByteArray contents = randomBytes(500'000);
    auto sender = device(false);
    const AttachmentRecord record =
        runTask(sender->store.uploadAttachment(source(contents), u"video/mp4"_s));
    auto receiver = device();
    const QString encrypted = QDir(receiver->dir()).filePath(u"enc-"_s + record.storageKey);

    // A part whose bytes are not the server's: completed by the range, it fails to decrypt.
    writeFile(encrypted + u".part"_s, randomBytes(200'000));
    thrown<CoreError>(receiver->store.decryptedAttachment(record));
    // The completed file was removed after it failed to decrypt, so the damaged bytes cannot spoil
    // the next attempt.
    EXPECT_TRUE(namesIn(receiver->dir()).isEmpty());
    // A part longer than the file cannot be continued: it goes, and the file comes whole.
    writeFile(encrypted + u".part"_s, randomBytes(600'000));
    EXPECT_EQ(readFile(runTask(receiver->store.decryptedAttachment(record))), contents);
}

// The token values are known, so a test can look for them in the headers the canned server
// received.
Session cannedSession()
{
    Session session;
    session.accessToken = u"access-1"_s;
    session.refreshToken = u"r"_s;
    session.userId = u"u1"_s;
    return session;
}

class AttachmentCannedTest : public AttachmentStoreTest
{
protected:
    AttachmentCannedTest()
        : m_client(m_server.baseUrl(), QDir(m_folder.path()), cannedSession())
        , m_store(m_client.client(), m_server.baseUrl(), m_folder.filePath(u"cache"_s))
    {}
    QString dir() { return runTask(m_store.attachmentsDir()); }
    // Answers the request for an upload address with the given one, so a test decides where the
    // store is told to send the file.
    void answerUploadUrl(const QByteArray &url)
    {
        m_server.answer({.method = "POST",
                         .pathPrefix = u"/attachments/upload-url"_s,
                         .body = "{\"storageKey\":\"k1\",\"url\":\"" + url + "\"}"});
    }
    // An address on the canned server itself, which is the one plain http origin this store is
    // allowed to use.
    QByteArray storageUrl(const QString &path) const
    {
        return (m_server.baseUrl().toString() + path).toUtf8();
    }

    // Comes first because the client and the store take its base address when they are built.
    CannedHttpServer m_server;
    QTemporaryDir m_folder;
    SignedInClient m_client;
    AttachmentStore m_store;
};

TEST_F(AttachmentCannedTest, UploadsGoOnlyToSafeStorageUrlsWithoutTheToken)
{
    const QString file = source("contents");
    answerUploadUrl(storageUrl(u"/blobs/k1?sig=1"_s));
    m_server.answer({.method = "PUT", .pathPrefix = u"/blobs/k1"_s, .body = "{\"ok\":true}"});
    const AttachmentRecord record = runTask(m_store.uploadAttachment(file, u"text/plain"_s));
    EXPECT_EQ(record.storageKey, u"k1"_s);
    // The last request is the upload to storage, the first one the call to the API. The token
    // belongs to the API call alone.
    const auto &put = m_server.requests().back();
    EXPECT_EQ(put.method, "PUT");
    EXPECT_TRUE(put.header("Authorization").isEmpty());
    EXPECT_EQ(put.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(put.header("Content-Length").toLongLong(), put.body.size());
    // The source text must not appear in the body, as only the encrypted file may leave the
    // device.
    EXPECT_FALSE(put.body.contains("contents"));
    EXPECT_EQ(m_server.requests().front().header("Authorization"), "Bearer access-1");

    // Another host over plain http, another loopback port, or a redirect: never followed.
    for (const QByteArray &url :
         {QByteArray("http://example.com/blobs/k1"), QByteArray("http://127.0.0.1:1/blobs/k1"),
          QByteArray("ftp://127.0.0.1/blobs/k1"), storageUrl(u"/moved"_s)}) {
        answerUploadUrl(url);
        m_server.answer({.method = "PUT",
                         .pathPrefix = u"/moved"_s,
                         .status = 307,
                         .body = {},
                         .location = storageUrl(u"/blobs/k1"_s)});
        thrown<ApiException>(m_store.uploadAttachment(file, u"text/plain"_s));
        EXPECT_TRUE(namesIn(dir()).isEmpty()) << url.toStdString();
    }
    // The one upload is the successful one from the start of the test; none of the four addresses
    // led to a second.
    EXPECT_EQ(m_server.count("PUT", u"/blobs/"_s), 1);
}

TEST_F(AttachmentCannedTest, CleaningLeavesAnUploadInProgressAlone)
{
    // The delayed reply holds the upload between encrypting and sending, while its temporary file
    // lies in the folder.
    m_server.answer(
        {.method = "POST",
         .pathPrefix = u"/attachments/upload-url"_s,
         .body = "{\"storageKey\":\"k1\",\"url\":\"" + storageUrl(u"/blobs/k1"_s) + "\"}",
         .delayMs = 300});
    m_server.answer({.method = "PUT", .pathPrefix = u"/blobs/k1"_s, .body = "{\"ok\":true}"});
    // A QCoro task starts running when it is created, so the upload is under way before it is
    // awaited.
    QCoro::Task<AttachmentRecord> upload =
        m_store.uploadAttachment(source(QByteArray(100'000, 'x')), u"text/plain"_s);
    // Once the request has arrived the encrypted file is complete, because its size is part of
    // what the store asks with. Cleaning earlier could miss the file.
    ASSERT_TRUE(
        testing::waitUntil([&] { return m_server.count("POST", u"/attachments/"_s) == 1; }));
    runTask(cleanAttachmentCache(m_folder.filePath(u"cache"_s)));
    runTask(std::move(upload));
    // The body is longer than the source, so the encrypted file was sent whole and the cleaning
    // did not take it.
    EXPECT_GT(m_server.requests().back().body.size(), 100'000);
    EXPECT_TRUE(namesIn(dir()).isEmpty());
}

TEST_F(AttachmentCannedTest, UploadReplyWithoutBodyLeavesNoTemporaryFile)
{
    // The reply has a success status but nothing to read an address from. The failure comes after
    // the encryption, so there is a temporary file to remove.
    m_server.answer({.method = "POST", .pathPrefix = u"/attachments/upload-url"_s, .body = ""});
    const auto error = thrown<ApiException>(m_store.uploadAttachment(source("x"), u"text/plain"_s));
    EXPECT_EQ(error.message, u"Пустой ответ сервера"_s);
    EXPECT_TRUE(namesIn(dir()).isEmpty());
}

TEST_F(AttachmentCannedTest, ForeignStorageKeyStaysInOnePathSegmentAndInTheFolder)
{
    m_server.answer({.method = "GET",
                     .pathPrefix = u"/attachments/"_s,
                     .status = 404,
                     .body = "{\"message\":\"attachment not found\"}"});
    // Used as it stands, this key would climb out of the folder and, in a request, reach another
    // route with a query.
    const AttachmentRecord record{u"../../groups/g1?x=1"_s, QByteArray(32, 'k'), u"a.jpg"_s};
    thrown<ApiException>(m_store.decryptedAttachment(record));
    // Slashes, the question mark and the equals sign are percent-encoded, so the whole key stays
    // one segment of the path.
    EXPECT_EQ(m_server.requests().back().path,
              u"/attachments/..%2F..%2Fgroups%2Fg1%3Fx%3D1/download-url"_s);
    EXPECT_TRUE(namesIn(dir()).isEmpty());
    // Looks one level up as well: nothing was written beside the attachments folder.
    EXPECT_EQ(
        QDir(m_folder.filePath(u"cache"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList{u"attachments"_s});
}

TEST_F(AttachmentCannedTest, RangeReplyThatDoesNotContinueThePartRemovesIt)
{
    m_server.answer({.method = "GET",
                     .pathPrefix = u"/attachments/k1/"_s,
                     .body = "{\"url\":\"" + storageUrl(u"/blobs/k1"_s) + "\"}"});
    // The request will ask for bytes from 10 on, but this reply starts at 0. Appending it would
    // give a file with the wrong bytes in the middle. The content type carries a line break so
    // that the canned server also sends a Content-Range header.
    m_server.answer({.method = "GET",
                     .pathPrefix = u"/blobs/k1"_s,
                     .status = 206,
                     .body = "0123456789",
                     .contentType = "application/octet-stream\r\nContent-Range: bytes 0-9/30"});
    const QString part = QDir(dir()).filePath(u"enc-k1.part"_s);
    // Ten bytes, which is why the request asks for "bytes=10-".
    writeFile(part, "abcdefghij");
    thrown<ApiException>(
        m_store.decryptedAttachment(AttachmentRecord{u"k1"_s, QByteArray(32, 'k')}));
    EXPECT_EQ(m_server.requests().back().header("Range"), "bytes=10-");
    EXPECT_TRUE(m_server.requests().back().header("Authorization").isEmpty());
    // A part that cannot be continued is removed, so the next attempt starts from the beginning.
    EXPECT_FALSE(QFileInfo::exists(part));
}

// The cleaning, on files of every kind with set ages and sizes (sparse, so nothing is written).
class AttachmentCacheTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testing::startNativeCoreOnce(); }

    QString dir() { return runTask(attachmentsFolder(m_cache.path())); }
    // Makes a file of the given size, last changed `ageMs` before the fixture was built; an
    // existing file is replaced. The time is set last, because opening and resizing change it.
    void place(const QString &name, qint64 size, qint64 ageMs)
    {
        QFile file(QDir(dir()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
        ASSERT_TRUE(file.setFileTime(m_now.addMSecs(-ageMs), QFileDevice::FileModificationTime));
    }
    void clean() { runTask(cleanAttachmentCache(m_cache.path())); }

    static constexpr qint64 kMiB = 1024 * 1024;
    static constexpr qint64 kMinute = 60 * 1000;
    QTemporaryDir m_cache;
    // The cleaning reads the clock itself a little later, so files are slightly older to it than
    // stated. Ages near a limit therefore keep a minute's distance.
    QDateTime m_now = QDateTime::currentDateTimeUtc();
};

TEST_F(AttachmentCacheTest, RemovesPlainCopiesUploadsAndExpiredCiphertext)
{
    const qint64 fourteenDays = kAttachmentCacheMaxAgeMs;
    // The folder's first work ran before this file was created, so it is the cleaning that has to
    // remove it.
    place(u"plain-old"_s, 10, 0);
    place(u"plain2-k1"_s, 10, 0);
    place(u"upload-1-a.enc"_s, 10, 0);
    place(u"enc-fresh"_s, 10, fourteenDays - kMinute);
    place(u"enc-expired"_s, 10, fourteenDays + kMinute);
    // Far past the age limit, yet kept: the limit applies to enc- files.
    place(u"ready-0123.jpg"_s, 10, 30 * fourteenDays);
    // Larger than the whole cap. If it counted towards the total, enc-fresh would have to go as
    // well.
    place(u"notes.txt"_s, 300 * kMiB, 0);
    clean();
    EXPECT_EQ(namesIn(dir()), (QStringList{u"enc-fresh"_s, u"notes.txt"_s, u"ready-0123.jpg"_s}));
}

TEST_F(AttachmentCacheTest, KeepsTheNewestCiphertextWithinTheCap)
{
    // Twice 128 MiB is exactly the cap, which is still allowed.
    place(u"enc-a"_s, 128 * kMiB, 3 * kMinute);
    place(u"enc-b"_s, 128 * kMiB, 2 * kMinute);
    clean();
    EXPECT_EQ(namesIn(dir()).size(), 2) << "exactly 256 MiB stays";

    // The files are replaced by smaller ones. The total of 300 MiB is over the cap, and removing
    // enc-a, the oldest, brings it to 200, so the cleaning stops there.
    place(u"enc-a"_s, 100 * kMiB, 3 * kMinute);
    place(u"enc-b"_s, 100 * kMiB, 2 * kMinute);
    place(u"enc-c"_s, 100 * kMiB, 1 * kMinute);
    clean();
    EXPECT_EQ(namesIn(dir()), (QStringList{u"enc-b"_s, u"enc-c"_s}));
}

TEST_F(AttachmentCacheTest, FirstUseOfTheFolderRemovesPlainCopiesOfTheOldNaming)
{
    // Made by hand, because dir() would do the first work before the old files are there.
    QDir(m_cache.path()).mkpath(u"attachments"_s);
    const QString folder = QDir(m_cache.path()).filePath(u"attachments"_s);
    writeFile(QDir(folder).filePath(u"plain-k0"_s), "old");
    writeFile(QDir(folder).filePath(u"plain2-k1"_s), "new");
    EXPECT_EQ(dir(), folder);
    // The copy of the old naming is gone and the plain2- copy stays, as it can still be opened.
    EXPECT_EQ(namesIn(folder), QStringList{u"plain2-k1"_s});
    // The folder has had its first work by now, so this file stays beside plain2-k1 when the
    // folder is asked for again.
    writeFile(QDir(folder).filePath(u"plain-k2"_s), "old");
    dir();
    EXPECT_EQ(namesIn(folder).size(), 2) << "only the run's first use does this";
}

} // namespace
} // namespace kiveta
