/*
 * Checks the avatar cache from the outside, by its results, its signals, the files in a temporary
 * folder and the number of downloads a fake server has counted. Most steps follow one address
 * through three places in turn: memory, the disk folder and the server. The count shows which of
 * them answered, so the order of requests within a test matters. The last test drives the image
 * cache alone, with budgets given as multiples of one tile's bytes.
 */
#include "app/ui/widgets/avatar/avatar_cache.h"

#include "app/testing/run_task.h"
#include "app/ui/widgets/avatar/avatar_image_cache.h"
#include "app/ui/widgets/avatar/avatar_test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kiveta;
using namespace kiveta::testing;
using namespace std::chrono_literals;

namespace {

const QString kAlice = QStringLiteral("https://backend.test/users/alice/avatar");
const QString kBob = QStringLiteral("https://backend.test/users/bob/avatar");

// Rebuilds the path the cache should write to, from the folder that avatarCacheIn sets and the id
// of the address. The id is dereferenced unchecked, so the address must not be empty.
QString fileOf(const QTemporaryDir &folder, const QString &address)
{
    return folder.path() + QStringLiteral("/avatars/") + *avatarCacheId(address) +
           QStringLiteral(".jpg");
}

// Starts both requests before awaiting either. QCoro tasks run as soon as they are called, so the
// second request arrives while the first is still waiting for the server. The address is taken by
// value because a coroutine keeps its own copy across suspensions; the cache is a reference and
// must outlive the task.
QCoro::Task<std::pair<std::optional<QByteArray>, std::optional<QByteArray>>>
bothAtOnce(AvatarCache &cache, QString address)
{
    auto first = cache.bytesFor(address);
    auto second = cache.bytesFor(address);
    std::optional<QByteArray> a = co_await std::move(first);
    std::optional<QByteArray> b = co_await std::move(second);
    co_return std::pair(a, b);
}

} // namespace

TEST(AvatarCacheTest, FilesAreNamedByTheHashOfTheWholeAddress)
{
    EXPECT_EQ(avatarCacheId(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // Two people whose addresses end alike keep two files.
    EXPECT_NE(avatarCacheId(kAlice), avatarCacheId(kBob));
    // Segments that a name-based id could not take still get a file.
    for (const QString &address :
         {QStringLiteral("/files/a.jpg"), QStringLiteral("/files/") + QString(65, QLatin1Char('x')),
          QStringLiteral("/users/Маша/avatar?v=2")}) {
        const std::optional<QString> id = avatarCacheId(address);
        ASSERT_TRUE(id) << address.toStdString();
        EXPECT_EQ(id->size(), 64);
        EXPECT_TRUE(id->contains(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))));
    }
    // An empty address has no id and so no file.
    EXPECT_FALSE(avatarCacheId(QString()));
}

TEST(AvatarCacheTest, OneDownloadIsSharedKeptInMemoryAndOnDiskAndAFailureIsRetried)
{
    QTemporaryDir folder;
    FakeAvatarServer server;
    server.bodies[kAlice] = pngOf(Qt::blue);
    auto cache = avatarCacheIn(folder, server);

    const auto [first, second] = runTask(bothAtOnce(*cache, kAlice));
    // The fake server waits 5 ms before it answers, so both requests overlap and one download has
    // to serve them both.
    EXPECT_EQ(server.downloads[kAlice], 1);
    EXPECT_EQ(first, server.bodies[kAlice]);
    EXPECT_EQ(second, server.bodies[kAlice]);
    // cachedBytes answers at once, without a task, so this reads what the shared download left in
    // memory.
    EXPECT_EQ(cache->cachedBytes(kAlice), server.bodies[kAlice]);
    EXPECT_EQ(runTask(cache->bytesFor(kAlice)), server.bodies[kAlice]);
    EXPECT_EQ(server.downloads[kAlice], 1);
    QFile stored(fileOf(folder, kAlice));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), server.bodies[kAlice]);

    // The next run reads the disk copy instead of downloading.
    auto nextRun = avatarCacheIn(folder, server);
    // The new cache starts with empty memory but shares the folder and the server, so an unchanged
    // count means the bytes came from the file.
    EXPECT_EQ(runTask(nextRun->bytesFor(kAlice)), server.bodies[kAlice]);
    EXPECT_EQ(server.downloads[kAlice], 1);

    // A failed download leaves nothing behind, so the next request asks again.
    EXPECT_EQ(runTask(cache->bytesFor(kBob)), std::nullopt);
    EXPECT_FALSE(cache->cachedBytes(kBob));
    EXPECT_FALSE(QFile::exists(fileOf(folder, kBob)));
    server.bodies[kBob] = pngOf(Qt::red);
    EXPECT_EQ(runTask(cache->bytesFor(kBob)), server.bodies[kBob]);
    // The failed attempt counts as well: the server counts a request before it looks for a body.
    EXPECT_EQ(server.downloads[kBob], 2);
}

TEST(AvatarCacheTest, TheFirstWriteOfARunKeepsTheNewest128Files)
{
    // The cache adds one file to those already there. 127 + 1 = 128 fits, so old0 stays; 128 + 1 =
    // 129 drops one file, old0; 140 + 1 = 141 drops thirteen, old0 to old12.
    const struct
    {
        int before;
        int kept;
        bool oldestGone;
    } cases[] = {{127, 128, false}, {128, 128, true}, {140, 128, true}};
    for (const auto &c : cases) {
        QTemporaryDir folder;
        QDir().mkpath(folder.path() + QStringLiteral("/avatars"));
        // The old files are dated from a day ago, one second apart, so old0 is the oldest and the
        // file the cache writes is newer than all of them.
        const QDateTime start = QDateTime::currentDateTime().addDays(-1);
        for (int i = 0; i < c.before; ++i) {
            QFile file(folder.path() + QStringLiteral("/avatars/old%1.jpg").arg(i));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
            file.flush(); // a later flush would stamp the file with the current time again
            file.setFileTime(start.addSecs(i), QFileDevice::FileModificationTime);
        }
        FakeAvatarServer server;
        server.bodies[kAlice] = pngOf(Qt::blue);
        server.bodies[kBob] = pngOf(Qt::red);
        auto cache = avatarCacheIn(folder, server);
        runTask(cache->bytesFor(kAlice));
        const QDir avatars(folder.path() + QStringLiteral("/avatars"));
        EXPECT_EQ(avatars.entryList(QDir::Files).size(), c.kept) << c.before;
        EXPECT_EQ(!avatars.exists(QStringLiteral("old0.jpg")), c.oldestGone) << c.before;
        EXPECT_TRUE(QFile::exists(fileOf(folder, kAlice)));
        // The trim runs once per cache: a second write leaves the folder above the limit.
        runTask(cache->bytesFor(kBob));
        // For the first case this is 128 + 1 = 129 files.
        EXPECT_EQ(avatars.entryList(QDir::Files).size(), c.kept + 1) << c.before;
    }
}

TEST(AvatarCacheTest, BytesThatDoNotDecodeAreDroppedFromMemoryAndDiskAndFetchedAgainLater)
{
    QTemporaryDir folder;
    FakeAvatarServer server;
    server.bodies[kAlice] = QByteArray("<html>not a picture</html>");
    // With no retry delay the address can be requested again right after its failure; the default
    // of 30 seconds would hold the second request back.
    auto cache = avatarCacheIn(folder, server, 0ms);
    // The spies count over the whole test, so the later waits expect running totals, such as two
    // failures and three ready images at the end.
    QSignalSpy failed(cache.get(), &AvatarCache::imageFailed);
    QSignalSpy ready(cache.get(), &AvatarCache::imageReady);

    cache->requestImage(kAlice, 88);
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    EXPECT_FALSE(cache->cachedBytes(kAlice));
    EXPECT_FALSE(QFile::exists(fileOf(folder, kAlice)));
    EXPECT_TRUE(cache->cachedImage(kAlice, 88).isNull());

    // The server has a real photo now: the next request downloads it instead of keeping the
    // broken copy.
    server.bodies[kAlice] = pngOf(Qt::blue);
    cache->requestImage(kAlice, 88);
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
    // One download brought the text that is not a picture, the other the real photo.
    EXPECT_EQ(server.downloads[kAlice], 2);
    const QImage round = cache->cachedImage(kAlice, 88);
    // The size is asserted first, since a null image has no pixel at 44, 44 to read.
    ASSERT_EQ(round.size(), QSize(88, 88));
    EXPECT_EQ(round.pixelColor(44, 44), QColor(Qt::blue));
    // A size already made costs nothing; another size is decoded from memory.
    cache->requestImage(kAlice, 88);
    // If the repeated request for 88 signalled again, the wait could end before the 44 pixel image
    // exists, and the size check would fail.
    cache->requestImage(kAlice, 44);
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 2; }));
    EXPECT_EQ(cache->cachedImage(kAlice, 44).size(), QSize(44, 44));
    EXPECT_EQ(server.downloads[kAlice], 2);

    // A broken copy left on disk by an earlier run goes the same way.
    QDir().mkpath(folder.path() + QStringLiteral("/avatars"));
    QFile broken(fileOf(folder, kBob));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\x89PNG broken");
    // Closing flushes the bytes, so the cache finds the whole broken file on disk.
    broken.close();
    server.bodies[kBob] = pngOf(Qt::red);
    cache->requestImage(kBob, 88);
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 2; }));
    // The server already has a good photo, yet the count is 0: the disk copy was tried first, and
    // its failure did not start a download by itself.
    EXPECT_EQ(server.downloads[kBob], 0);
    EXPECT_FALSE(QFile::exists(fileOf(folder, kBob)));
    cache->requestImage(kBob, 88);
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 3; }));
    EXPECT_EQ(server.downloads[kBob], 1);
    EXPECT_EQ(cache->cachedImage(kBob, 88).pixelColor(44, 44), QColor(Qt::red));
}

TEST(AvatarCacheTest, PaintsDoNotRetryAFailedPhotoBeforeTheDelay)
{
    QTemporaryDir folder;
    // No bodies are set, so every download from this server fails.
    FakeAvatarServer server;
    auto cache = avatarCacheIn(folder, server, 30s);
    QSignalSpy failed(cache.get(), &AvatarCache::imageFailed);
    cache->requestImage(kAlice, 88);
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    for (int paint = 0; paint < 10; ++paint)
        cache->requestImage(kAlice, 88);
    // Runs the event loop for longer than the server's 5 ms, so that a download started by one of
    // the ten requests would have been counted and reported by now.
    QTest::qWait(30);
    EXPECT_EQ(server.downloads[kAlice], 1);
    EXPECT_EQ(failed.count(), 1);
}

TEST(AvatarImageCacheTest, TheLeastRecentlyUsedGoFirstWhenTheBudgetIsExceeded)
{
    QImage tile(10, 10, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::red);
    // 10 by 10 pixels at 4 bytes each make 400 bytes, so the budget below is 800 and holds two
    // tiles.
    const qint64 one = tile.sizeInBytes();
    AvatarImageCache images(2 * one);
    images.insert(QStringLiteral("a"), 10, tile);
    images.insert(QStringLiteral("b"), 10, tile);
    EXPECT_FALSE(images.find(QStringLiteral("a"), 10).isNull()); // a is now the newer
    images.insert(QStringLiteral("c"), 10, tile);
    // Inserting c raised the total to 1200 bytes, and dropping b, the least recently used, brought
    // it back to 800.
    EXPECT_TRUE(images.find(QStringLiteral("b"), 10).isNull());
    EXPECT_FALSE(images.find(QStringLiteral("a"), 10).isNull());
    EXPECT_FALSE(images.find(QStringLiteral("c"), 10).isNull());
    EXPECT_EQ(images.usedBytes(), 2 * one);

    // The same key replaces its image.
    images.insert(QStringLiteral("c"), 10, tile);
    EXPECT_EQ(images.usedBytes(), 2 * one);

    // Removing an address drops all of its sizes.
    AvatarImageCache sizes(10 * one);
    sizes.insert(QStringLiteral("a"), 10, tile);
    sizes.insert(QStringLiteral("a"), 5, tile.scaled(5, 5));
    sizes.insert(QStringLiteral("b"), 10, tile);
    sizes.remove(QStringLiteral("a"));
    EXPECT_TRUE(sizes.find(QStringLiteral("a"), 10).isNull());
    EXPECT_TRUE(sizes.find(QStringLiteral("a"), 5).isNull());
    EXPECT_FALSE(sizes.find(QStringLiteral("b"), 10).isNull());
    EXPECT_EQ(sizes.usedBytes(), one);

    // An image larger than the whole budget is not kept, and evicts nothing.
    images.insert(QStringLiteral("big"), 30, QImage(30, 30, QImage::Format_ARGB32_Premultiplied));
    EXPECT_TRUE(images.find(QStringLiteral("big"), 30).isNull());
    EXPECT_FALSE(images.find(QStringLiteral("a"), 10).isNull());
}
