/*
 * Exercises photo preparation end to end, on pictures generated in memory and written to temporary
 * folders. Helpers build JPEGs, optionally with an EXIF orientation, and runTask drives a
 * coroutine to its result. The tests cover sizes, naming, the preview ladder, orientation, refusal
 * of bad input and clean-up. The last fixture test starts many preparations at once and checks
 * that the event loop still turns.
 */
#include "app/messaging/attachments/photo_preparation.h"

#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;
using testing::runTask;

// The APP1 segment of a minimal little-endian EXIF block holding only the orientation tag.
QByteArray exifOrientationSegment(quint16 orientation)
{
    const QByteArray tiff = QByteArray("II*\0", 4) + QByteArray::fromHex("08000000") +
                            QByteArray::fromHex("0100") + QByteArray::fromHex("12010300") +
                            QByteArray::fromHex("01000000") +
                            QByteArray(1, char(orientation & 0xff)) + QByteArray(3, '\0') +
                            QByteArray(4, '\0');
    const QByteArray data = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment's length counts its own two bytes but not the marker: 32 bytes of data give
    // 34. It is written high byte first, unlike the little-endian block inside.
    const int length = int(data.size()) + 2;
    return QByteArray::fromHex("ffe1") + char(length >> 8) + char(length & 0xff) + data;
}

QByteArray jpegOf(const QImage &image, std::optional<quint16> orientation = std::nullopt)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    EXPECT_TRUE(writer.write(image));
    // Offset 2 is just behind the two-byte start-of-image marker, where readers look for the EXIF
    // segment.
    if (orientation)
        bytes.insert(2, exifOrientationSegment(*orientation));
    return bytes;
}

// A picture whose left half is red and right half blue, so a turn shows in the output.
QImage twoColourImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

// An undecodable JPEG gives an empty size, so comparing sizes also proves that the bytes decode.
QSize sizeOf(const QByteArray &jpeg)
{
    return QImage::fromData(jpeg, "JPEG").size();
}

// Each test gets its own TempAppFolders, so the prepared photos folder starts without files from
// another test.
class PhotoPreparationTest : public ::testing::Test
{
protected:
    // Writing the same name again replaces the earlier content, which lets a loop reuse one source
    // name. The file is closed when the function returns, before any reader opens it.
    QString writeSource(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(m_folders.root()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QStringList preparedFiles() const
    {
        return QDir(preparedPhotosFolder()).entryList(QDir::Files);
    }

    testing::TempAppFolders m_folders;
};

TEST(PreparedShortSideTest, BringsTheLongSideTo2048)
{
    struct Case
    {
        int width, height, side;
    };
    // The cases cover both orientations, a square, a picture already small enough, sizes without a
    // usable side, and strips whose short side must not fall below 1: 5000 × 3 computes to about
    // 1.2.
    const Case cases[] = {{4000, 3000, 1536}, {3000, 4000, 1536}, {5000, 5000, 2048},
                          {1500, 1000, 1000}, {0, 0, 2048},       {10, -1, 2048},
                          {2049, 1, 1},       {5000, 3, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(preparedShortSide(c.width, c.height), c.side) << c.width << "x" << c.height;
}

TEST_F(PhotoPreparationTest, PreparedPhotosAreScaledToTheLongSideUnderUniqueNames)
{
    struct Case
    {
        QSize source, prepared;
    };
    // The first is scaled by its long side; the second, with a long side of 1500, keeps its size.
    const Case cases[] = {{{4000, 3000}, {2048, 1536}}, {{1000, 1500}, {1000, 1500}}};
    QStringList paths;
    for (const Case &c : cases) {
        const QString source =
            writeSource(u"photo.jpg"_s, jpegOf(twoColourImage(c.source.width(), c.source.height())));
        // Preparing the same source twice must give two files, as the name does not depend on the
        // content.
        for (int round = 0; round < 2; ++round) {
            const std::optional<QString> path = runTask(prepareImage(source));
            ASSERT_TRUE(path);
            QFile file(*path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(sizeOf(file.readAll()), c.prepared);
            EXPECT_EQ(QFileInfo(*path).absolutePath(), preparedPhotosFolder());
            EXPECT_TRUE(QFileInfo(*path).fileName().contains(
                QRegularExpression(u"^ready-[0-9a-f]{32}\\.jpg$"_s)));
            // Prepared photos are private: neither the group nor others may read them.
            EXPECT_EQ(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
            paths.append(*path);
        }
    }
    // Two pictures with two rounds each make four paths, and a repeated name would show up as
    // fewer.
    paths.removeDuplicates();
    EXPECT_EQ(paths.size(), 4);
    EXPECT_EQ(preparedFiles().size(), 4);
}

// Finds the first step's size with a limit that cannot matter, then lowers the limit by one byte
// to force a later step.
TEST_F(PhotoPreparationTest, PreviewTakesTheFirstLadderStepThatFits)
{
    QImage noisy(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < noisy.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(noisy.scanLine(y));
        for (int x = 0; x < noisy.width(); ++x)
            line[x] = qRgb((x * 7919 + y * 104729) % 251, (x * y) % 253, (x ^ y) % 255);
    }
    const QString source = writeSource(u"big.jpg"_s, jpegOf(noisy));

    // A limit of 1 GiB accepts the first step, whose short side of 320 turns 4000 × 3000 into 426
    // × 320.
    const std::optional<QByteArray> first = runTask(previewThumbnail(source, 1 << 30));
    ASSERT_TRUE(first);
    EXPECT_EQ(sizeOf(*first), QSize(426, 320));

    // Noise compresses badly, so a limit just below the first step's size needs a later step.
    const std::optional<QByteArray> smaller = runTask(previewThumbnail(source, first->size() - 1));
    ASSERT_TRUE(smaller);
    EXPECT_LT(smaller->size(), first->size());
    // No step fits into 100 bytes, so there is no preview at all rather than one over the limit.
    EXPECT_FALSE(runTask(previewThumbnail(source, 100)));
}

TEST_F(PhotoPreparationTest, ExifOrientationIsAppliedAndNoExifIsWritten)
{
    // Orientation 6 asks for a quarter turn clockwise, so the stored 400 × 200 must come out as
    // 200 × 400.
    const QString source = writeSource(u"sideways.jpg"_s, jpegOf(twoColourImage(400, 200), 6));
    const std::optional<QString> path = runTask(prepareImage(source));
    ASSERT_TRUE(path);
    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray prepared = file.readAll();
    EXPECT_FALSE(prepared.contains(QByteArray("Exif\0\0", 6)));

    QBuffer buffer;
    buffer.setData(prepared);
    QImageReader reader(&buffer);
    // The turn must be in the pixels and not in a tag as well, or viewers would turn the picture
    // twice.
    EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationNone);
    const QImage upright = reader.read();
    ASSERT_EQ(upright.size(), QSize(200, 400));
    // Turned clockwise: the left (red) half is now on top.
    EXPECT_GT(qRed(upright.pixel(100, 50)), 200);
    // Thresholds instead of exact colours, because JPEG is lossy. The points lie well away from
    // the border between the halves.
    EXPECT_GT(qBlue(upright.pixel(100, 350)), 200);

    const std::optional<QByteArray> preview = runTask(previewThumbnail(source, 32768));
    ASSERT_TRUE(preview);
    // The short side of 200 is already under the ladder's 320, so the preview is turned but not
    // enlarged.
    EXPECT_EQ(sizeOf(*preview), QSize(200, 400));
}

TEST_F(PhotoPreparationTest, UnreadableAndOversizedPicturesGiveNothing)
{
    QByteArray bomb = jpegOf(twoColourImage(16, 16));
    // Patch the frame header so the picture claims 60000 × 60000 pixels.
    const qsizetype frame = bomb.indexOf(QByteArray::fromHex("ffc0"));
    ASSERT_GT(frame, 0);
    // Behind the marker come two bytes of length and one of sample precision, so height and width
    // start at offset 5, with two bytes each.
    bomb.replace(frame + 5, 4, QByteArray::fromHex("ea60ea60"));
    const QString sources[] = {
        writeSource(u"garbage.jpg"_s, QByteArray(5000, 'x')),
        writeSource(u"truncated.jpg"_s, jpegOf(twoColourImage(64, 64)).left(20)),
        writeSource(u"bomb.jpg"_s, bomb),
        QDir(m_folders.root()).filePath(u"missing.jpg"_s),
    };
    for (const QString &source : sources) {
        EXPECT_FALSE(runTask(prepareImage(source))) << source.toStdString();
        EXPECT_FALSE(runTask(previewThumbnail(source, 32768))) << source.toStdString();
        EXPECT_FALSE(runTask(resizeImageBytes(source, 85, 2048))) << source.toStdString();
    }
    // Failed preparations must not leave files behind, not even partial ones.
    EXPECT_TRUE(preparedFiles().isEmpty());

    // The same oversized picture is also refused as received bytes, which follow a separate decode
    // path.
    EXPECT_FALSE(runTask(resizePreviewImage(bomb, 60, 320)));
    EXPECT_FALSE(runTask(resizePreviewImage("not a picture", 60, 320)));
}

TEST_F(PhotoPreparationTest, ReceivedPicturesAreDecodedOnlyWithinTheLimits)
{
    // The limit is inclusive: 4096 pixels on a side still decode, while 4097 give a null image.
    EXPECT_TRUE(decodeReceivedImage(jpegOf(twoColourImage(kMaxReceivedSide, 8))).width() ==
                kMaxReceivedSide);
    EXPECT_TRUE(decodeReceivedImage(jpegOf(twoColourImage(kMaxReceivedSide + 1, 8))).isNull());
    const std::optional<QByteArray> resized =
        runTask(resizePreviewImage(jpegOf(twoColourImage(1000, 500)), 60, 320));
    ASSERT_TRUE(resized);
    // The short side goes from 500 to 320, a scale of 1.5625, which takes 1000 to 640.
    EXPECT_EQ(sizeOf(*resized), QSize(640, 320));
    // The requested short side of 8 does not help: the limit applies to the source, not to the
    // result.
    EXPECT_FALSE(runTask(resizePreviewImage(jpegOf(twoColourImage(kMaxReceivedSide + 1, 8)), 60, 8)));

    // The scale sets only the device pixel ratio, so the pixel size stays 40 × 20.
    const QImage preview = decodePreviewImage({u"k"_s, jpegOf(twoColourImage(40, 20)), 2});
    EXPECT_EQ(preview.size(), QSize(40, 20));
    EXPECT_EQ(preview.devicePixelRatio(), 2);
    EXPECT_TRUE(decodePreviewImage({u"k"_s, "junk", 1}).isNull());
}

TEST_F(PhotoPreparationTest, CleanUpRemovesOnlyPreparedPhotos)
{
    const QString source = writeSource(u"photo.jpg"_s, jpegOf(twoColourImage(64, 48)));
    const std::optional<QString> first = runTask(prepareImage(source));
    const std::optional<QString> second = runTask(prepareImage(source));
    ASSERT_TRUE(first && second);
    const QString folder = preparedPhotosFolder();
    // Shares the folder with the prepared photos but not their name pattern, so neither clean-up
    // function may touch it.
    const QString other = QDir(folder).filePath(u"enc-abc"_s);
    QFile(other).open(QIODevice::WriteOnly);
    // A prepared-looking name outside the folder is not ours to delete.
    const QString outside = writeSource(QFileInfo(*first).fileName(), "x");

    removePreparedPhoto(outside);
    EXPECT_TRUE(QFile::exists(outside));
    removePreparedPhoto(other);
    EXPECT_TRUE(QFile::exists(other));
    // Removing one photo must leave the other prepared one for the sweep below.
    removePreparedPhoto(*first);
    EXPECT_FALSE(QFile::exists(*first));
    EXPECT_TRUE(QFile::exists(*second));

    removePreparedPhotos();
    // The second photo is gone and only the foreign file remains.
    EXPECT_EQ(preparedFiles(), QStringList{u"enc-abc"_s});
}

// The lateness figure itself is a benchmark's; here the loop must keep turning while the work
// runs elsewhere, which fails when decoding or encoding lands on the calling thread.
TEST_F(PhotoPreparationTest, TheEventLoopKeepsTurningWhilePhotosArePrepared)
{
    const QString source = writeSource(u"large.jpg"_s, jpegOf(twoColourImage(4000, 3000)));
    constexpr int kPhotos = 20;

    int ticksWhilePreparing = 0;
    int done = 0;
    QTimer ticker;
    // Adds 1 for a tick while photos are still pending and 0 afterwards, so ticks after the last
    // one do not count.
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticksWhilePreparing += done < kPhotos; });
    ticker.start(1);

    int prepared = 0;
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < kPhotos; ++i) {
        // The lambda captures nothing and takes its values as parameters. Parameters live in the
        // coroutine's frame, whereas captures would die with the lambda at the end of this
        // iteration, while the coroutine is still suspended.
        auto one = [](QString path, int &done, int &prepared) -> QCoro::Task<void> {
            const std::optional<QString> result = co_await prepareImage(path);
            prepared += result.has_value();
            ++done;
        };
        tasks.push_back(one(source, done, prepared));
    }
    EXPECT_LT(done, kPhotos) << "photos were prepared before the caller got control back";
    // Waiting runs the event loop, which both fires the ticker and resumes the finished
    // preparations.
    ASSERT_TRUE(testing::waitUntil([&] { return done == kPhotos; }, std::chrono::seconds(60)));
    ticker.stop();
    EXPECT_EQ(prepared, kPhotos);
    // Far fewer than the ticks a free loop would give, so a slow machine passes while a blocked
    // loop does not.
    EXPECT_GE(ticksWhilePreparing, 10);
}

TEST(PhotoLimitNoticeTest, NamesWhatWasLeftOutAndWhatFailed)
{
    const QString prefix = u"Взял не всё: "_s;
    const QString leftOut = u"в одно сообщение помещается не больше 4 фото"_s;
    EXPECT_EQ(photoLimitNotice(2, 0), prefix + leftOut);
    // With both kinds present the parts are joined by a semicolon, and a single failure uses the
    // singular phrase without a number.
    EXPECT_EQ(photoLimitNotice(1, 1), prefix + leftOut + u"; одно изображение не удалось подготовить"_s);
    EXPECT_EQ(photoLimitNotice(0, 3), prefix + u"не удалось подготовить изображений: 3"_s);
    EXPECT_EQ(photoLimitNotice(0, 0), std::nullopt);
}

} // namespace
} // namespace kiveta
