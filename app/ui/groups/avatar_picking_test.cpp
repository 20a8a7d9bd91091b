/*
 * Runs the picking flow with a scripted picker and crop screen but with the real reading and
 * shrinking, on files in a temporary folder. Each case fills a Picking, runs it and compares the
 * result and the collected error texts.
 */
#include "app/ui/groups/avatar_picking.h"

#include "app/testing/run_task.h"
#include "app/ui/groups/avatar_shrinking.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace kiveta {
namespace {

using kiveta::testing::runTask;

// The test fills this by position, so the order of picked, pickerFails and cropped matters.
struct Picking
{
    std::optional<QString> picked{};
    bool pickerFails = false;
    // None: the user gives up the crop; else the cropped bytes (the photo itself when empty).
    std::optional<QByteArray> cropped = QByteArray();
    QStringList errors{};
    int crops = 0;

    std::optional<QByteArray> run()
    {
        AvatarPickSteps steps{
            [this]() -> QCoro::Task<std::optional<QString>> {
                if (pickerFails)
                    throw std::runtime_error("нет доступа к снимкам");
                co_return picked;
            },
            [this](QByteArray photo) -> QCoro::Task<std::optional<QByteArray>> {
                ++crops;
                // A present but empty value hands the photo back as it was read. With no value
                // this falls through to the second return, which then gives none like a cancelled
                // crop.
                if (cropped && cropped->isEmpty())
                    co_return photo;
                co_return cropped;
            },
            [] { return true; }, [this](QString text) { errors.append(text); }};
        return runTask(pickAvatarImage(std::move(steps)));
    }
};

TEST(AvatarPicking, EachFailingStepTellsWhyAndGivingUpTellsNothing)
{
    QTemporaryDir folder;
    const QString photo = QDir(folder.path()).filePath(QStringLiteral("photo.png"));
    // The short side of 1,800 is over the 1,600 allowed on reading, so this photo has to be scaled
    // down.
    QImage image(2400, 1800, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(photo));
    const QString text = QDir(folder.path()).filePath(QStringLiteral("note.txt"));
    QFile note(text);
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("не снимок");
    note.close();

    Picking fine{photo};
    const std::optional<QByteArray> avatar = fine.run();
    ASSERT_TRUE(avatar);
    EXPECT_LE(avatar->size(), kAvatarLimitBytes);
    EXPECT_TRUE(fine.errors.isEmpty());

    Picking failing;
    failing.pickerFails = true;
    EXPECT_FALSE(failing.run());
    EXPECT_EQ(failing.errors, QStringList{QStringLiteral("Не удалось открыть: нет доступа к снимкам")});

    // picked stays none, as after a dismissed picker.
    Picking nothing;
    EXPECT_FALSE(nothing.run());
    EXPECT_TRUE(nothing.errors.isEmpty());

    Picking unreadable{text};
    EXPECT_FALSE(unreadable.run());
    EXPECT_EQ(unreadable.errors, QStringList{QStringLiteral("Не получилось открыть этот снимок")});
    // The crop screen must not open for a file that could not be read.
    EXPECT_EQ(unreadable.crops, 0);

    Picking givenUp{photo, false, std::nullopt};
    EXPECT_FALSE(givenUp.run());
    EXPECT_TRUE(givenUp.errors.isEmpty());

    // The photo itself reads well here. The bytes from the crop are no picture, so it is the
    // shrinking that fails.
    Picking badCrop{photo, false, QByteArray("не картинка")};
    EXPECT_FALSE(badCrop.run());
    EXPECT_EQ(badCrop.errors, QStringList{QStringLiteral("Не получилось сделать из этого аватар")});
}

} // namespace
} // namespace kiveta
