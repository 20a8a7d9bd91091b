/*
 * Tests the tile's and the viewer's logic with a real store but without any windows: the platform
 * functions are replaced by ones that note their calls and give prepared answers. Whether a file
 * is at hand is decided by a plain copy put into the store's folder; without one the store has to
 * ask the canned server, which lets a test choose the failure. A last test checks separately which
 * received pictures are decoded at all.
 */
#include "app/messaging/attachments/attachment_tile_state.h"

#include "app/bridge/native_core_test_support.h"
#include "app/core/crash_log.h"
#include "app/crypto/crypto_test_support.h"
#include "app/messaging/attachments/attachment_viewer_state.h"
#include "app/messaging/attachments/photo_preparation.h"
#include "app/testing/canned_http_server.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;
using testing::CannedHttpServer;
using testing::runTask;
using testing::SignedInClient;

// The values are made up and are checked by no test here; the client only needs a session to start
// from.
Session testSession()
{
    Session session;
    session.accessToken = u"access-1"_s;
    session.refreshToken = u"r"_s;
    session.userId = u"u1"_s;
    return session;
}

// Encodes a plain green picture as PNG in memory, so tests can pick exact dimensions without
// sample files.
QByteArray pictureBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// A store whose server answers only what a test queues; plain copies are placed by hand, so a
// record is "downloaded" exactly when its copy is there.
class AttachmentActionsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testing::startNativeCoreOnce(); }

    // Each tile gets a copy of this platform, but the functions reach the fixture through its
    // pointer. Changing m_appAvailable or m_saveTo therefore also affects tiles that already
    // exist.
    AttachmentActionsTest()
    {
        m_platform.openWithDefaultApp = [this](const QString &file) {
            m_opened.append(file);
            return m_appAvailable;
        };
        m_platform.showSnack = [this](const QString &text) { m_snacks.append(text); };
        m_platform.openViewer = [this](QList<AttachmentRecord> files,
                                       int index) -> QCoro::Task<void> {
            m_viewerFiles = files;
            m_viewerIndex = index;
            co_return;
        };
        m_platform.saveDialog = [this](QString,
                                       QString name) -> QCoro::Task<std::optional<QString>> {
            m_suggested = name;
            // An empty m_saveTo plays the user who cancels the dialog.
            const std::optional<QString> chosen = m_saveTo;
            co_return chosen;
        };
    }

    // The name has to follow the store's own scheme, "plain2-" and the file key, or the store
    // would not find the copy and would turn to the server.
    QString placePlainCopy(const AttachmentRecord &record, const QByteArray &contents)
    {
        const QString path = QDir(runTask(m_store.attachmentsDir()))
                                 .filePath(u"plain2-"_s + attachmentFileKey(record.storageKey));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        return path;
    }
    std::unique_ptr<AttachmentTileState> tile(const AttachmentRecord &record,
                                              QList<AttachmentRecord> files = {})
    {
        return std::make_unique<AttachmentTileState>(record, files, m_store, m_platform);
    }
    // Counts failed user actions only, so records from other sources in the log do not disturb the
    // expected numbers.
    std::vector<CrashRecord> actionRecords() const
    {
        std::vector<CrashRecord> found;
        for (const CrashRecord &record : CrashLog().readAll()) {
            if (record.source == CrashSource::action)
                found.push_back(record);
        }
        return found;
    }

    testing::TempAppFolders m_folders;
    CannedHttpServer m_server;
    QTemporaryDir m_folder;
    SignedInClient m_client{m_server.baseUrl(), QDir(m_folder.path()), testSession()};
    AttachmentStore m_store{m_client.client(), m_server.baseUrl(), m_folder.filePath(u"cache"_s)};
    AttachmentPlatform m_platform;
    bool m_appAvailable = true;
    QStringList m_opened;
    QStringList m_snacks;
    QList<AttachmentRecord> m_viewerFiles;
    int m_viewerIndex = -1;
    QString m_suggested;
    std::optional<QString> m_saveTo;
    // The photo has a preview and the document has none, which is what sends openAttachment down
    // its two different ways.
    const AttachmentRecord m_photo{u"p1"_s, QByteArray(32, 'k'),  u"IMG.jpg"_s, u"image/jpeg"_s,
                                   10,      QByteArray("preview")};
    const AttachmentRecord m_document{
        u"d1"_s, QByteArray(32, 'k'), u"Отчёт.pdf"_s, u"application/pdf"_s, 10, std::nullopt};
};

TEST_F(AttachmentActionsTest, FirstShowLeavesAPhotoToItsPreviewAndLoadsTheRest)
{
    auto photo = tile(m_photo);
    runTask(photo->openAttachment());
    // Nothing of the photo is cached, so the automatic load stops before it asks the server for
    // anything.
    EXPECT_FALSE(photo->plainFile());
    EXPECT_TRUE(m_server.requests().isEmpty());

    const QString plain = placePlainCopy(m_document, "pdf");
    auto document = tile(m_document);
    runTask(document->openAttachment());
    EXPECT_EQ(document->plainFile(), plain);
    EXPECT_FALSE(document->busy());
    EXPECT_TRUE(document->errorText().isEmpty());
}

TEST_F(AttachmentActionsTest, FailedLoadShowsOnTheTileAndIsRecordedUnlessOffline)
{
    m_server.answer({.method = "GET",
                     .pathPrefix = u"/attachments/d1/"_s,
                     .status = 500,
                     .body = "{\"message\":\"broken\"}"});
    auto refused = tile(m_document);
    runTask(refused->downloadAttachmentForView());
    EXPECT_EQ(refused->errorText(), u"Не удалось открыть вложение"_s);
    EXPECT_FALSE(refused->busy());
    // The tile does not wait for the record to be written, so the test polls until it is there.
    ASSERT_TRUE(testing::waitUntil([&] { return actionRecords().size() == 1; }));

    // A dropped connection gives an exception without a status, the case that is shown on the tile
    // but not recorded.
    m_server.answer({.method = "GET", .pathPrefix = u"/attachments/d1/"_s, .body = {}, .dropConnection = true},
                    true);
    auto offline = tile(m_document);
    runTask(offline->downloadAttachmentForView());
    EXPECT_EQ(offline->errorText(), u"Не удалось открыть вложение"_s);
    // Waits for outstanding writes first; otherwise a record wrongly made for the second failure
    // could come in after the count. The one left is from the 500.
    runTask(CrashLog::drained());
    EXPECT_EQ(actionRecords().size(), 1u);
}

TEST_F(AttachmentActionsTest, TapOpensPicturesInTheViewerAndOtherFilesWithTheirApp)
{
    // Placed before the photo in the list, so the expected index 1 differs from the default 0.
    const AttachmentRecord other{u"p0"_s, QByteArray(32, 'k'), u"a.jpg"_s, u"image/jpeg"_s};
    auto photo = tile(m_photo, {other, m_photo});
    const QString plain = placePlainCopy(m_photo, "jpeg");
    runTask(photo->tap());
    EXPECT_EQ(m_viewerFiles, (QList<AttachmentRecord>{other, m_photo}));
    EXPECT_EQ(m_viewerIndex, 1);
    // Once the viewer is closed the tile loads again. The copy placed by hand counts as cached, so
    // the preview no longer holds the load back.
    EXPECT_EQ(photo->plainFile(), plain) << "shown on the tile once the viewer closes";
    EXPECT_TRUE(m_opened.isEmpty());

    const QString document = placePlainCopy(m_document, "pdf");
    auto file = tile(m_document);
    m_appAvailable = false;
    // The tap first fetches the plain file, then offers it to the system. The refusal brings up
    // the notice, although the attempt itself is still noted in m_opened.
    runTask(file->tap());
    EXPECT_EQ(m_opened, QStringList{document});
    EXPECT_EQ(m_snacks, QStringList{u"Нечем открыть этот файл"_s});
}

TEST_F(AttachmentActionsTest, SavesACopyWhereTheUserChose)
{
    placePlainCopy(m_document, "pdf bytes");
    auto file = tile(m_document);
    runTask(file->saveAttachmentToPictures());
    // The suggestion is built from the storage key and the extension, not from the record's own
    // file name.
    EXPECT_EQ(m_suggested, u"kiveta-d1.pdf"_s);
    EXPECT_TRUE(m_snacks.isEmpty()) << "a cancelled dialog says nothing";

    m_saveTo = m_folder.filePath(u"saved.pdf"_s);
    runTask(file->saveAttachmentToPictures());
    QFile saved(*m_saveTo);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "pdf bytes");
    EXPECT_EQ(m_snacks.value(0),
              u"Сохранено в "_s + *m_saveTo + u" — там оно уже вне защиты приложения"_s);

    m_server.answer({.method = "GET",
                     .pathPrefix = u"/attachments/"_s,
                     .status = 404,
                     .body = "{\"message\":\"attachment not found\"}"});
    // No plain copy of the photo was placed, so saving has to download first and meets the 404,
    // whose text ends up in the notice.
    auto missing = tile(m_photo);
    runTask(missing->saveAttachmentToPictures());
    // Index 1, since the successful save left the first notice. Reading with value() gives an
    // empty string if there is none, so the check fails without a crash.
    EXPECT_EQ(m_snacks.value(1),
              u"Не удалось сохранить: ApiException(404): attachment not found"_s);
    EXPECT_FALSE(missing->busy());
}

TEST_F(AttachmentActionsTest, ViewerRunsItsActionsUnderTheBusyFlag)
{
    // An index below the list is moved to the first file, so -3 shows the document.
    AttachmentViewerState viewer({m_document, m_photo}, -3, m_store, m_platform);
    EXPECT_EQ(viewer.index(), 0);
    m_server.answer({.method = "GET",
                     .pathPrefix = u"/attachments/d1/"_s,
                     .status = 404,
                     .body = "{\"message\":\"attachment not found\"}"});
    runTask(viewer.openCurrent());
    // Unlike the tile, which keeps an error text, the viewer reports a failed opening as a notice.
    EXPECT_EQ(m_snacks, QStringList{u"Не удалось открыть вложение"_s});
    EXPECT_FALSE(viewer.busy());

    const QString plain = placePlainCopy(m_document, "pdf");
    // The same call works once the copy is there, so the earlier failure has not left the viewer
    // blocked.
    runTask(viewer.openCurrent());
    EXPECT_EQ(m_opened, QStringList{plain});
}

TEST(AttachmentImage, DecodesOnlyPicturesWithinTheReceivedLimits)
{
    QTemporaryDir dir;
    // The file is closed when the lambda returns, so its bytes are on disk before the decoder
    // opens it.
    const auto write = [&dir](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    EXPECT_EQ(decodeAttachmentImage(write(u"small"_s, pictureBytes(300, 200))).size(),
              QSize(300, 200));
    // One pixel too wide but only two high, so the picture is refused for its side length and not
    // for its overall size.
    EXPECT_TRUE(
        decodeAttachmentImage(write(u"wide"_s, pictureBytes(kMaxReceivedSide + 1, 2))).isNull());
    // A file that is no picture gives a null image, the same answer as one beyond the limits.
    EXPECT_TRUE(decodeAttachmentImage(write(u"text"_s, "not a picture")).isNull());
}

} // namespace
} // namespace kiveta
