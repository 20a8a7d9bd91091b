/*
 * Runs the attachment store and its cache cleaning at three levels: against a backend that keeps
 * blobs on disk and serves two devices, against a canned server that plays back single replies,
 * and on a bare folder filled with files of chosen age and size. Coroutines are driven to their
 * end with runTask, while thrown drives one that has to fail and returns its exception. After a
 * transfer the tests usually list the attachments folder as well, since a leftover temporary file
 * counts as a failure just as wrong bytes do.
 */
#include "app/messaging/attachments/attachment_store.h"

#include "app/bridge/native_core_test_support.h"
#include "app/core/app_exceptions.h"
#include "app/core/task_helpers.h"
#include "app/crypto/crypto_test_support.h"
#include "app/messaging/attachments/attachment_save_target.h"
#include "app/messaging/attachments/encrypted_upload_body.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/canned_http_server.h"
#include "app/testing/run_task.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;
using testing::BackendFixture;
using testing::CannedAnswer;
using testing::CannedHttpServer;
using testing::runTask;
using testing::SignedInClient;
using testing::thrown;

// Fills the array as 32-bit words, size / 4 of them: 200'000 bytes take 50'000 words. A size that
// is a multiple of four is filled to its end.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Replaces an existing file. A failed assertion returns from this helper only, so the calling test
// is marked as failed but runs on. The contents are complete on return, when the QFile closes.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// Gives an empty array for a file that cannot be opened, so a missing file and an empty one look
// the same to the caller.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden files are listed too, so no leftover escapes the checks, and the order by name lets tests
// compare with a fixed list. A folder that does not exist gives an empty list.
QStringList namesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// One running copy of the application: its own cache folder and signed-in client.
struct Device
{
    // The base address is also passed as the store's plain loopback origin, because the test
    // backend's storage addresses are on it.
    Device(const QUrl &base, const Session &session)
        : client(base, QDir(folder.path()), session)
        , store(client.client(), base, folder.filePath(u"cache"_s))
    {}
    QString dir() { return runTask(store.attachmentsDir()); }

    // The order matters: the client and the store are built from the folder's path, and the store
    // keeps using the client, so it comes last and is destroyed first.
    QTemporaryDir folder;
    SignedInClient client;
    AttachmentStore store;
};

class AttachmentStoreTest : public ::testing::Test
{
protected:
    // Inherited by the derived fixtures, so it runs once for each of their suites, before the
    // first test needs the core.
    static void SetUpTestSuite() { testing::startNativeCoreOnce(); }

    // Source files live in a folder of their own, outside any store's cache folder, so they never
    // show up in the listings of leftovers. A second call with the same name overwrites the
    // earlier file.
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
    // With newSession the account signs in once more and the device gets a session of its own;
    // without it the device takes over the session made at registration. Each device has a
    // separate, empty cache folder either way.
    std::unique_ptr<Device> device(bool newSession = true)
    {
        return std::make_unique<Device>(
            m_backend.baseUrl(), newSession ? m_backend.signIn(m_account) : m_account.session);
    }
    void cutDownloads(qint64 afterBytes, int count)
    {
        m_backend.call("POST", u"/_test/faults"_s,
                       {{"path", "/blobs/"},
                        {"method", "GET"},
                        {"cutAfterBytes", afterBytes},
                        {"count", count}});
    }

    // Attachments the backend holds whole (an upload still arriving is a ".tmp" there).
    QStringList storedBlobs() const
    {
        QStringList names = QDir(m_backend.dataFolder() + u"/blobs"_s).entryList(QDir::Files);
        names.removeIf([](const QString &name) { return name.endsWith(u".tmp"_s); });
        return names;
    }

    // Must stay before the account, whose initialiser already registers through it.
    BackendFixture m_backend;
    testing::TestAccount m_account = m_backend.registerAccount();
};

// Comparing digests keeps a mismatch to 32 bytes a side instead of whole files of up to several
// megabytes.
QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The upload sends the ciphertext while it is being written, with a size worked out before the
// first byte: at every chunk edge the other device gets the same bytes back.
TEST_F(AttachmentBackendTest, UploadWhileEncryptingArrivesIntactAtEveryChunkEdge)
{
    auto sender = device(false);
    auto receiver = device();
    for (const qsizetype size : {1, 65535, 65536, 65537, 3 * 1024 * 1024 + 7}) {
        SCOPED_TRACE(size);
        const QByteArray contents = randomBytes(size) + QByteArray(size % 4, 'z');
        const AttachmentRecord record =
            runTask(sender->store.uploadAttachment(source(contents), u"video/mp4"_s));
        EXPECT_TRUE(namesIn(sender->dir()).isEmpty());
        // Only the record passes between the devices. The receiver's cache folder is its own, so
        // the plain copy can only come from what the backend stored.
        const QString plain = runTask(receiver->store.decryptedAttachment(record));
        EXPECT_EQ(sha256(readFile(plain)), sha256(contents));
    }
}

// The core fails to write the ciphertext after the first 24 MiB (the process's file size limit
// makes its writes fail), by when the upload has usually sent part of it: the failure is the
// encryption's, the server completes nothing and no file is left.
TEST_F(AttachmentBackendTest, EncryptionFailingMidwayCompletesNoUpload)
{
    // Written before the limit below is set, since at 64 MiB the source itself would exceed the 24
    // MiB allowed.
    const QString file = source(randomBytes(64 * 1024 * 1024));
    auto sender = device(false);
    const QString dir = sender->dir();
    // The default action of SIGXFSZ ends the process. Once it is ignored, a write past the limit
    // returns an error that the core can report.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Starts from the previous values so that the hard limit stays as it was; lowering that one
    // too could not be undone by an unprivileged process.
    rlimit limited = previous;
    limited.rlim_cur = 24 * 1024 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const CoreError error = thrown<CoreError>(sender->store.uploadAttachment(file, u"video/mp4"_s));
    // Restored before any check runs, because the limit and the signal's handling belong to the
    // whole process and would affect the tests that follow.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousSignal);
    // The message has to be the core's own, not that of the upload which was cut short as a
    // consequence.
    EXPECT_EQ(error.message, u"cannot write the target file"_s);
    EXPECT_TRUE(namesIn(dir).isEmpty());
    EXPECT_TRUE(storedBlobs().isEmpty());
}

// A source that grows after its size was taken (here a pipe, which reports no size) makes a
// longer ciphertext whose first bytes look like a whole upload of the announced size: the body
// holds its last byte back until the encryption has ended, so that upload never completes. The
// pipe's writer pauses once the server has all but the last byte (or, were it not held back,
// the whole announced body), while the core waits for the rest of the source.
TEST_F(AttachmentBackendTest, SourceThatChangesWhileEncryptedCompletesNoUpload)
{
    const QString pipe = m_sources.filePath(u"growing"_s);
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString blobs = m_backend.dataFolder() + u"/blobs"_s;
    // The pipe reports no size, so the upload announces the ciphertext size of an empty source,
    // while 1'000'000 bytes will in fact come through.
    const qint64 announced = encryptedAttachmentSize(0);
    // Set by the writer thread and read by the test, which joins the thread first; the thread
    // holds a reference to it.
    std::atomic<bool> paused{false};
    std::thread writer([&paused, path = pipe, blobs, announced] {
        // Opening a pipe for writing blocks until somebody opens it for reading, so the thread may
        // start before the upload does.
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return;
        out.write(randomBytes(200'000));
        out.flush();
        QElapsedTimer clock;
        clock.start();
        // Looks at every file in the blobs folder, uploads still arriving included, since the body
        // in question is never completed. One byte less than announced is enough, as that last
        // byte is the one held back.
        const auto serverHasTheBody = [&] {
            const QFileInfoList files = QDir(blobs).entryInfoList(QDir::Files);
            return std::any_of(files.begin(), files.end(),
                               [&](const QFileInfo &file) { return file.size() >= announced - 1; });
        };
        // Gives up after ten seconds, so an upload that never starts fails the check on the flag
        // instead of hanging the test.
        while (!serverHasTheBody() && clock.elapsed() < 10'000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Checked once more because the loop also ends on the timeout; only a body that did arrive
        // sets the flag.
        paused = serverHasTheBody();
        out.write(randomBytes(800'000));
    });
    auto sender = device(false);
    const QString dir = sender->dir();
    const auto error =
        thrown<std::runtime_error>(sender->store.uploadAttachment(pipe, u"text/plain"_s));
    writer.join();
    EXPECT_TRUE(paused) << "the upload started while the source was still being read";
    EXPECT_STREQ(error.what(), "the attachment changed while it was being encrypted");
    EXPECT_TRUE(namesIn(dir).isEmpty());
    EXPECT_TRUE(storedBlobs().isEmpty());
}

// A made-up session; the access token is the one the upload test looks for in the Authorization
// header.
Session cannedSession()
{
    Session session;
    session.accessToken = u"access-1"_s;
    session.refreshToken = u"r"_s;
    session.userId = u"u1"_s;
    return session;
}

// The server comes first among the members because the client and the store are built with its
// address, and the client precedes the store that refers to it. The same address is the store's
// plain loopback origin, which is why plain http storage addresses on this server are accepted.
class AttachmentCannedTest : public AttachmentStoreTest
{
protected:
    AttachmentCannedTest()
        : m_client(m_server.baseUrl(), QDir(m_folder.path()), cannedSession())
        , m_store(m_client.client(), m_server.baseUrl(), m_folder.filePath(u"cache"_s))
    {}
    QString dir() { return runTask(m_store.attachmentsDir()); }
    // Queues the reply that names the storage address, with the storage key k1 throughout. The
    // address is pasted into the JSON as it is, so it must not hold quotes or backslashes.
    void answerUploadUrl(const QByteArray &url)
    {
        m_server.answer({.method = "POST",
                         .pathPrefix = u"/attachments/upload-url"_s,
                         .body = "{\"storageKey\":\"k1\",\"url\":\"" + url + "\"}"});
    }
    QByteArray storageUrl(const QString &path) const
    {
        return (m_server.baseUrl().toString() + path).toUtf8();
    }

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
    const auto &put = m_server.requests().back();
    EXPECT_EQ(put.method, "PUT");
    // The access token goes to the API, as the check on the first request shows, but must not
    // reach the storage address.
    EXPECT_TRUE(put.header("Authorization").isEmpty());
    EXPECT_EQ(put.header("Content-Type"), "application/octet-stream");
    // The size announced before encryption began has to match the bytes that were really sent.
    EXPECT_EQ(put.header("Content-Length").toLongLong(), put.body.size());
    EXPECT_FALSE(put.body.contains("contents"));
    EXPECT_EQ(m_server.requests().front().header("Authorization"), "Bearer access-1");

    // Another host over plain http, another loopback port, or a redirect: never followed.
    for (const QByteArray &url :
         {QByteArray("http://example.com/blobs/k1"), QByteArray("http://127.0.0.1:1/blobs/k1"),
          QByteArray("ftp://127.0.0.1/blobs/k1"), storageUrl(u"/moved"_s)}) {
        answerUploadUrl(url);
        // Matters for the last address only. A 307 keeps method and body, so following it would
        // send a second PUT under /blobs/ and raise the count checked after the loop.
        m_server.answer({.method = "PUT",
                         .pathPrefix = u"/moved"_s,
                         .status = 307,
                         .body = {},
                         .location = storageUrl(u"/blobs/k1"_s)});
        thrown<ApiException>(m_store.uploadAttachment(file, u"text/plain"_s));
        EXPECT_TRUE(namesIn(dir()).isEmpty()) << url.toStdString();
    }
    // The one PUT is that of the successful upload at the start; none of the four refused
    // addresses added another.
    EXPECT_EQ(m_server.count("PUT", u"/blobs/"_s), 1);
}

TEST_F(AttachmentCannedTest, CleaningLeavesAnUploadInProgressAlone)
{
    // The delay keeps the upload waiting for its address long enough for the cleaning to run in
    // between.
    m_server.answer(
        {.method = "POST",
         .pathPrefix = u"/attachments/upload-url"_s,
         .body = "{\"storageKey\":\"k1\",\"url\":\"" + storageUrl(u"/blobs/k1"_s) + "\"}",
         .delayMs = 300});
    m_server.answer({.method = "PUT", .pathPrefix = u"/blobs/k1"_s, .body = "{\"ok\":true}"});
    // The task is kept instead of run to its end, so that the cleaning can take place while it is
    // under way.
    QCoro::Task<AttachmentRecord> upload =
        m_store.uploadAttachment(source(QByteArray(100'000, 'x')), u"text/plain"_s);
    ASSERT_TRUE(
        testing::waitUntil([&] { return m_server.count("POST", u"/attachments/"_s) == 1; }));
    runTask(cleanAttachmentCache(m_folder.filePath(u"cache"_s)));
    runTask(std::move(upload));
    // Ciphertext is longer than its plain text, so a body above 100'000 bytes shows that the
    // cleaning took nothing away from it.
    EXPECT_GT(m_server.requests().back().body.size(), 100'000);
    EXPECT_TRUE(namesIn(dir()).isEmpty());
}

TEST_F(AttachmentCannedTest, UploadReplyWithoutBodyLeavesNoTemporaryFile)
{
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
    // The key carries parent folders, slashes and a query, which would alter both the request path
    // and the file name if used as they stand.
    const AttachmentRecord record{u"../../groups/g1?x=1"_s, QByteArray(32, 'k'), u"a.jpg"_s};
    thrown<ApiException>(m_store.decryptedAttachment(record));
    // Each slash becomes %2F, the question mark %3F and the equals sign %3D, so the whole key
    // stays one segment between /attachments/ and /download-url.
    EXPECT_EQ(m_server.requests().back().path,
              u"/attachments/..%2F..%2Fgroups%2Fg1%3Fx%3D1/download-url"_s);
    EXPECT_TRUE(namesIn(dir()).isEmpty());
    EXPECT_EQ(
        QDir(m_folder.filePath(u"cache"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList{u"attachments"_s});
}

TEST_F(AttachmentCannedTest, RangeReplyThatDoesNotContinueThePartRemovesIt)
{
    m_server.answer({.method = "GET",
                     .pathPrefix = u"/attachments/k1/"_s,
                     .body = "{\"url\":\"" + storageUrl(u"/blobs/k1"_s) + "\"}"});
    // The line break inside the content type adds a Content-Range header to the reply. It
    // announces bytes 0 to 9, although the request asks for those from 10 on.
    m_server.answer({.method = "GET",
                     .pathPrefix = u"/blobs/k1"_s,
                     .status = 206,
                     .body = "0123456789",
                     .contentType = "application/octet-stream\r\nContent-Range: bytes 0-9/30"});
    // Ten bytes under the name of an interrupted download make the store resume, hence the Range
    // of "bytes=10-" below.
    const QString part = QDir(dir()).filePath(u"enc-k1.part"_s);
    writeFile(part, "abcdefghij");
    thrown<ApiException>(
        m_store.decryptedAttachment(AttachmentRecord{u"k1"_s, QByteArray(32, 'k')}));
    EXPECT_EQ(m_server.requests().back().header("Range"), "bytes=10-");
    EXPECT_TRUE(m_server.requests().back().header("Authorization").isEmpty());
    // Appending a range that starts at 0 would corrupt the ciphertext, so the part is dropped and
    // cannot be resumed by a later attempt.
    EXPECT_FALSE(QFileInfo::exists(part));
}

// The cleaning, on files of every kind with set ages and sizes (sparse, so nothing is written).
class AttachmentCacheTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testing::startNativeCoreOnce(); }

    QString dir() { return runTask(attachmentsFolder(m_cache.path())); }
    // Resizing gives the file its length without writing data. The time is set last, since
    // changing the size would renew it. A file of the same name is replaced.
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
    // Taken once per test. The cleaning runs a little later, so ages near the limit keep a
    // minute's distance from it.
    QDateTime m_now = QDateTime::currentDateTimeUtc();
};

TEST_F(AttachmentCacheTest, RemovesPlainCopiesUploadsAndExpiredCiphertext)
{
    const qint64 fourteenDays = kAttachmentCacheMaxAgeMs;
    // The folder has had its first use before this file is created, so it is the cleaning that has
    // to remove it.
    place(u"plain-old"_s, 10, 0);
    place(u"plain2-k1"_s, 10, 0);
    place(u"upload-1-a.enc"_s, 10, 0);
    // A minute short of 14 days stays, a minute beyond goes.
    place(u"enc-fresh"_s, 10, fourteenDays - kMinute);
    place(u"enc-expired"_s, 10, fourteenDays + kMinute);
    // These two are far over the age limit and the size cap. They stay because neither name is one
    // the cleaning handles, and the 300 MiB do not count towards the cap, or enc-fresh would have
    // to go.
    place(u"ready-0123.jpg"_s, 10, 30 * fourteenDays);
    place(u"notes.txt"_s, 300 * kMiB, 0);
    clean();
    EXPECT_EQ(namesIn(dir()), (QStringList{u"enc-fresh"_s, u"notes.txt"_s, u"ready-0123.jpg"_s}));
}

TEST_F(AttachmentCacheTest, KeepsTheNewestCiphertextWithinTheCap)
{
    place(u"enc-a"_s, 128 * kMiB, 3 * kMinute);
    place(u"enc-b"_s, 128 * kMiB, 2 * kMinute);
    clean();
    EXPECT_EQ(namesIn(dir()).size(), 2) << "exactly 256 MiB stays";

    // Now 300 MiB in all: removing enc-a, the oldest, leaves 200 MiB, which is under the cap, so
    // the removal stops there.
    place(u"enc-a"_s, 100 * kMiB, 3 * kMinute);
    place(u"enc-b"_s, 100 * kMiB, 2 * kMinute);
    place(u"enc-c"_s, 100 * kMiB, 1 * kMinute);
    clean();
    EXPECT_EQ(namesIn(dir()), (QStringList{u"enc-b"_s, u"enc-c"_s}));
}

TEST_F(AttachmentCacheTest, FirstUseOfTheFolderRemovesPlainCopiesOfTheOldNaming)
{
    // Made by hand, because asking for the folder through dir() would already be its first use.
    QDir(m_cache.path()).mkpath(u"attachments"_s);
    const QString folder = QDir(m_cache.path()).filePath(u"attachments"_s);
    writeFile(QDir(folder).filePath(u"plain-k0"_s), "old");
    writeFile(QDir(folder).filePath(u"plain2-k1"_s), "new");
    // The temporary path is new to this run, so this call does the one-time work and removes
    // plain-k0 but not plain2-k1.
    EXPECT_EQ(dir(), folder);
    EXPECT_EQ(namesIn(folder), QStringList{u"plain2-k1"_s});
    writeFile(QDir(folder).filePath(u"plain-k2"_s), "old");
    dir();
    EXPECT_EQ(namesIn(folder).size(), 2) << "only the run's first use does this";
}

} // namespace
} // namespace kiveta
