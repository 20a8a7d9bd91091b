/*
 * Checks pendingAttachmentOf on real files in a temporary folder, once with a decodable photo and
 * once with a file that only has a photo's name.
 */
#include "app/messaging/attachments/pending_attachment.h"

#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;

TEST(PendingAttachmentTest, APreparedPhotoJoinsWithItsNameAndAPreviewWithinTheLimit)
{
    kiveta::testing::TempAppFolders folders;
    const QDir root(folders.root());
    const QString photo = root.filePath(QStringLiteral("ready-1.jpg"));
    QImage image(1600, 1200, QImage::Format_RGB32);
    // Noise, so that the preview's size depends on the ladder's steps.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) % 256));
    // At 1600 × 1200 the picture is larger than every ladder step, so the preview has to be scaled
    // down.
    ASSERT_TRUE(image.save(photo, "JPEG", 95));
    const QString broken = root.filePath(QStringLiteral("ready-2.jpg"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The name ends in .jpg but the content cannot be decoded, so only the preview may be missing.
    file.write("not a picture");
    file.close();

    const PendingAttachment pending = runTask(pendingAttachmentOf(photo));
    EXPECT_EQ(pending.file, photo);
    EXPECT_EQ(pending.name, QStringLiteral("ready-1.jpg"));
    ASSERT_TRUE(pending.preview);
    EXPECT_LE(pending.preview->size(), PendingAttachment::kPreviewLimit);
    EXPECT_FALSE(QImage::fromData(*pending.preview, "JPEG").isNull());
    EXPECT_TRUE(pending.uploading()) << "no record yet and not failed";

    // A missing preview is not an error: the attachment still joins the message with its name.
    const PendingAttachment unreadable = runTask(pendingAttachmentOf(broken));
    EXPECT_EQ(unreadable.name, QStringLiteral("ready-2.jpg"));
    EXPECT_FALSE(unreadable.preview);
}
