/*
 * Runs the image viewer and the attachment tiles against a test backend, with real uploads and
 * downloads and a window on screen. The fixture uploads two pictures and a text file, then
 * replaces the platform's callbacks with ones that record what they were given. The tests drive
 * the widgets by keys, mouse and accessible names, and poll with long timeouts wherever a fetch or
 * a deferred deletion has to finish first. Two tests build the viewer directly with a deliberate
 * picture or index, and one goes through ChatAttachments as a chat row would.
 */
#include "app/ui/chat/media/chat_attachments.h"
#include "app/ui/chat/media/image_viewer.h"

#include "app/bridge/native_core_test_support.h"
#include "app/crypto/crypto_test_support.h"
#include "app/messaging/attachments/attachment_store.h"
#include "app/messaging/attachments/attachment_viewer_state.h"
#include "app/testing/accessible_tree.h"
#include "app/testing/backend_fixture.h"
#include "app/testing/run_task.h"
#include "app/testing/screenshot.h"
#include "app/ui/style/app_palette.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace kiveta {
namespace {

using namespace Qt::StringLiterals;
using testing::BackendFixture;
using testing::runTask;
using testing::SignedInClient;

// The buffer writes straight into the returned array, so the picture is encoded without touching
// the disk.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The ellipse keeps clear of the centre, so the centre pixel still tells the pictures apart. At
// 800 by 500 it spans 480 to 680 across and 50 to 250 down, while the centre column is 400.
QImage picture(QSize size, QColor ground)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(ground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(ground.lighter(160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(
        QRectF(size.width() * 0.6, size.height() * 0.1, size.width() * 0.25, size.width() * 0.25));
    return image;
}

// Two pictures (a wide red one, a tall blue one) and a text file, uploaded by one account and
// fetched through its store; the platform's application, save dialog and snack are recorded.
class ChatMediaTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testing::startNativeCoreOnce(); }

    ChatMediaTest()
        : m_account(m_backend.registerAccount())
        , m_client(m_backend.baseUrl(), QDir(m_folder.path()), m_account.session)
        , m_store(std::make_shared<AttachmentStore>(m_client.client(), m_backend.baseUrl(),
                                                    QDir(m_folder.path()).filePath(u"files"_s)))
    {
        // The answer comes from m_appAvailable, which is false unless a test sets it, so opening a
        // file leads to the notice that no application was found.
        m_platform.openWithDefaultApp = [this](const QString &file) {
            m_opened.append(file);
            return m_appAvailable;
        };
        m_platform.showSnack = [this](const QString &text) { m_snacks.append(text); };
        const QImage red = picture({800, 500}, QColor(200, 40, 40));
        const QImage blue = picture({400, 600}, QColor(40, 60, 200));
        // The order matters: index 0 is the wide red picture and index 1 the tall blue one, and
        // the tests tell them apart by size and colour.
        m_pictures = {upload(red, u"red.png"_s), upload(blue, u"blue.png"_s)};
        m_document = upload(u"minutes"_s.toUtf8(), u"notes.txt"_s, u"text/plain"_s);
        m_window.resize(900, 640);
        m_window.show();
    }

    // The preview is added to the record after the upload. Scaling into 64 by 64 with the ratio
    // kept makes the red picture 64 by 40, so a preview can be told from the full picture by its
    // size.
    AttachmentRecord upload(const QImage &image, const QString &name)
    {
        AttachmentRecord record = upload(encoded(image, "png"), name, u"image/png"_s);
        record.preview = encoded(image.scaled(64, 64, Qt::KeepAspectRatio), "jpg");
        return record;
    }

    // The file is closed before the upload so that its contents are flushed to disk when the store
    // reads the path.
    AttachmentRecord upload(const QByteArray &contents, const QString &name, const QString &mime)
    {
        const QString path = QDir(m_folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        AttachmentRecord record = runTask(m_store->uploadAttachment(path, mime));
        record.name = name;
        return record;
    }

    // The window owns the viewer, and the viewer deletes itself some time after it closes. A test
    // that waits for that end needs a QPointer, not this raw pointer.
    ImageViewer *openViewer(int index)
    {
        auto *viewer = new ImageViewer(
            std::make_unique<AttachmentViewerState>(m_pictures, index, *m_store, m_platform),
            &m_window);
        return viewer;
    }

    // Looks through the whole window, not just the viewer. The tests take a null result to mean
    // that the button is absent or hidden.
    QAccessibleInterface *control(const QString &name)
    {
        return testing::findAccessible(&m_window, QAccessible::Button, name);
    }

    QAccessibleInterface *thumbnail(const QString &name)
    {
        return testing::findAccessible(&m_window, QAccessible::RadioButton, name);
    }

    // Members are built in this order and the later ones use the earlier: the client needs the
    // folder, backend and account, and the store needs the client. They go in reverse, so the
    // window takes any viewer left in it down while the store still exists.
    QTemporaryDir m_folder;
    BackendFixture m_backend;
    testing::TestAccount m_account;
    SignedInClient m_client;
    std::shared_ptr<AttachmentStore> m_store;
    AttachmentPlatform m_platform;
    QList<AttachmentRecord> m_pictures;
    AttachmentRecord m_document;
    QStringList m_opened;
    QStringList m_snacks;
    bool m_appAvailable = false;
    QWidget m_window;
};

QColor centreOf(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Starts on the last picture so that both ends of the row are met with one step back, and follows
// one viewer from opening through paging, opening elsewhere and zooming to closing.
TEST_F(ChatMediaTest, ViewerPagesByKeysAndOffersNamedControls)
{
    // The keyboard would fall to the first field if the viewer did not give it back.
    auto *search = new QLineEdit(&m_window);
    search->setAccessibleName(u"Поиск"_s);
    search->show();
    auto *composer = new QLineEdit(&m_window);
    composer->move(0, 100);
    composer->setAccessibleName(u"Сообщение"_s);
    composer->show();
    m_window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    // Must come before the viewer is made, because its constructor notes the focused widget as the
    // one to return to.
    composer->setFocus();
    ASSERT_TRUE(composer->hasFocus());
    QPointer<ImageViewer> viewer = openViewer(1);
    EXPECT_TRUE(viewer->hasFocus()) << "the viewer takes the keyboard at once";
    QSignalSpy closed(viewer.data(), &ImageViewer::closed);
    // Checked before the event loop runs again, so only the preview can be in place here.
    EXPECT_FALSE(viewer->picture().isNull()) << "the preview shows while the file is fetched";
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->loading(), 20000);
    EXPECT_FALSE(viewer->failed());
    EXPECT_EQ(viewer->picture().size(), QSize(400, 600));
    EXPECT_GT(centreOf(viewer->picture()).blue(), 150);
    EXPECT_EQ(viewer->geometry(), m_window.rect()) << "the viewer covers the whole window";

    EXPECT_TRUE(testing::unnamedControls(&m_window).empty());
    EXPECT_NE(testing::findAccessible(&m_window, QAccessible::StaticText, u"2 из 2"_s), nullptr);
    ASSERT_NE(control(u"Следующее фото"_s), nullptr);
    EXPECT_TRUE(control(u"Следующее фото"_s)->state().disabled) << "the last picture is shown";
    ASSERT_NE(control(u"Закрыть"_s), nullptr);
    ASSERT_NE(control(u"Сохранить как…"_s), nullptr);
    // Held across paging and pressed later, which works because the viewer keeps one button for
    // all its pictures.
    QAccessibleInterface *open = control(u"Открыть в другом приложении"_s);
    ASSERT_NE(open, nullptr);

    // The index is already last, so this key must leave it at 1.
    QTest::keyClick(viewer, Qt::Key_Right);
    EXPECT_EQ(viewer->state().index(), 1) << "nothing lies beyond the last picture";
    QTest::keyClick(viewer, Qt::Key_Left);
    EXPECT_EQ(viewer->state().index(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->loading(), 20000);
    EXPECT_EQ(viewer->picture().size(), QSize(800, 500));
    EXPECT_GT(centreOf(viewer->picture()).red(), 150);
    EXPECT_NE(testing::findAccessible(&m_window, QAccessible::StaticText, u"1 из 2"_s), nullptr);
    EXPECT_TRUE(control(u"Предыдущее фото"_s)->state().disabled);
    EXPECT_NE(thumbnail(u"Фото 2 из 2"_s), nullptr) << "the thumbnail strip is shown";

    testing::pressAccessible(open);
    // Waiting for the state to go idle as well as for the file lets the notice arrive before it is
    // compared.
    QTRY_VERIFY_WITH_TIMEOUT(!m_opened.isEmpty() && !viewer->state().busy(), 20000);
    EXPECT_EQ(QImage(m_opened.first()).size(), QSize(800, 500)) << "the current picture opens";
    EXPECT_EQ(m_snacks, QStringList{QString::fromUtf16(kNoAppForFileText)});

    // A double click zooms in around its point and back out, leaving the controls as they were;
    // a click hides them, another shows them.
    const QPoint at(viewer->page()->width() / 3, viewer->page()->height() / 3);
    QTest::mouseDClick(viewer->page(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(viewer->zoomed());
    QTest::mouseDClick(viewer->page(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(viewer->zoomed());
    // A tap is held back for one double click interval, so waiting two shows that neither double
    // click left a tap behind.
    QTest::qWait(QApplication::doubleClickInterval() * 2);
    EXPECT_TRUE(viewer->controlsShown());
    QTest::mouseClick(viewer->page(), Qt::LeftButton, {}, at);
    // The controls go only once the interval has passed without a second click. Waiting for that
    // also keeps the next click from counting as a double click.
    QTRY_VERIFY(!viewer->controlsShown());
    EXPECT_EQ(control(u"Закрыть"_s), nullptr);
    QTest::mouseClick(viewer->page(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(viewer->controlsShown());
    EXPECT_NE(control(u"Закрыть"_s), nullptr);

    QTest::keyClick(viewer, Qt::Key_Escape);
    // The signal is sent while the key is handled, but the deletion is deferred, which is why the
    // last check polls.
    EXPECT_EQ(closed.size(), 1);
    EXPECT_TRUE(composer->hasFocus()) << "the keyboard goes back to where it was";
    QTRY_VERIFY(viewer.isNull());
}

TEST_F(ChatMediaTest, OnePictureThatFailsKeepsItsPreviewAndOffersAnotherTry)
{
    // Only the storage key changes. The copied record keeps its preview, so the fetch fails while
    // there is still something to show.
    AttachmentRecord missing = m_pictures[0];
    missing.storageKey = u"missing-file"_s;
    auto *viewer = new ImageViewer(
        std::make_unique<AttachmentViewerState>(QList{missing}, 0, *m_store, m_platform),
        &m_window);
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->loading(), 20000);
    EXPECT_TRUE(viewer->failed());
    // The size is that of the decoded preview, 64 by 40, and not the 800 by 500 of the full
    // picture.
    EXPECT_EQ(viewer->picture().size(), QImage::fromData(*missing.preview).size());
    EXPECT_NE(control(u"Не загрузилось — ещё раз"_s), nullptr);
    // One picture: no count, no arrows, no strip.
    EXPECT_EQ(control(u"Следующее фото"_s), nullptr);
    EXPECT_EQ(testing::findAccessible(&m_window, QAccessible::StaticText, u"1 из 1"_s), nullptr);
    EXPECT_EQ(thumbnail(u"Фото 1 из 1"_s), nullptr) << "no thumbnail strip";
    viewer->closeViewer();
}

TEST_F(ChatMediaTest, TapOpensPhotosInTheViewerAndFilesInTheirApplication)
{
    Message message;
    message.seq = 7;
    // The text file sits between the photos so that file index and picture index differ: file 2 is
    // picture 1 in the viewer.
    message.payload.files = {m_pictures[0], m_document, m_pictures[1]};
    const QString key = messageKey(message);
    // Takes its own copy of the platform and puts its own snack in it, so notices here go to the
    // window and not to m_snacks.
    ChatAttachments attachments(m_store, &m_window, m_platform);
    QSignalSpy rowChanged(&attachments, &ChatAttachments::rowChanged);
    // The opener now reports success. The callback reads the member when it is called, so setting
    // it after the platform was copied still counts.
    m_appAvailable = true;

    // A file without a copy is fetched, then handed to the system's application.
    attachments.fileTap(message, 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, 20000);
    QFile opened(m_opened.first());
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), "minutes");
    // The tile reports the very path that was handed to the application, so both share one fetched
    // copy.
    EXPECT_EQ(attachments.tileStatus(message, m_document).file, m_opened.first());
    EXPECT_FALSE(rowChanged.isEmpty());
    EXPECT_EQ(rowChanged.first().first().toString(), key);

    // A photo opens the viewer over the screen with the message's pictures only, at that photo.
    attachments.fileTap(message, 2);
    // Read without polling: the tap on a photo reaches the viewer before its task first waits.
    ImageViewer *viewer = attachments.viewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->parentWidget(), &m_window);
    EXPECT_EQ(viewer->state().files(), m_pictures);
    EXPECT_EQ(viewer->state().index(), 1);
    EXPECT_EQ(m_opened.size(), 1) << "a photo is not handed to another application";

    // Once the viewer closes the tile fetches the picture it showed and shows it in full.
    EXPECT_TRUE(attachments.tileStatus(message, m_pictures[1]).file.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->loading(), 20000);
    QTest::keyClick(viewer, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!attachments.tileStatus(message, m_pictures[1]).file.isEmpty(), 20000);

    // Refuses every row, so all tiles of the message go, including the one for the text file that
    // is looked up next.
    attachments.keepRows([](const QString &) { return false; });
    EXPECT_EQ(attachments.tile(key, 1), nullptr) << "a row that left lets its tiles go";
}

// For a person to look at.
TEST_F(ChatMediaTest, Screenshots)
{
    for (const bool dark : {false, true}) {
        // Set before the viewer is made, so that it takes its colours from the window in the right
        // theme.
        m_window.setPalette(AppPalette::variant(ThemeFamily::standard, dark).toQPalette());
        QPointer<ImageViewer> viewer = openViewer(0);
        QTRY_VERIFY_WITH_TIMEOUT(!viewer->loading(), 20000);
        QTest::qWait(300);
        for (const qreal ratio : {1.0, 2.0})
            testing::saveScreenshot(
                &m_window, u"image_viewer%1_x%2"_s.arg(dark ? u"_dark"_s : u"_light"_s).arg(ratio),
                ratio);
        viewer->closeViewer();
        // The old viewer must be gone before the next round, or it would still be a child of the
        // window being captured.
        QTRY_VERIFY(viewer.isNull());
    }
}

} // namespace
} // namespace kiveta
