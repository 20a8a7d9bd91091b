/*
 * Checks that ensurePrivateFolder ends with a 0700 folder whatever stood at the path before, and
 * reports false when a plain file is in the way. One table drives the test: each case prepares a/b
 * under a temporary root of its own, then the result and the mode on disk are compared.
 */
#include "app/core/private_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kiveta;

namespace {

// Gives 0 when stat fails, which can't be mistaken for the expected 0700.
mode_t modeOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    // The mask drops the file type bits, so a folder's 040700 compares as 0700.
    return status.st_mode & 07777;
}

// The mode is set by chmod after creation because the umask limits what mkpath gives but not what
// chmod sets.
void makeFolder(const QString &path, mode_t mode)
{
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
}

} // namespace

TEST(PrivateFilesTest, FolderEndsPrivateWhateverItWasBefore)
{
    struct Case
    {
        const char *name;
        void (*prepare)(const QString &path); // given <root>/a/b
        bool made;
    };
    const Case cases[] = {
        {"missing with its parent", [](const QString &) {}, true},
        {"open to others", [](const QString &path) { makeFolder(path, 0755); }, true},
        {"already private", [](const QString &path) { makeFolder(path, 0700); }, true},
        {"closed to its owner", [](const QString &path) { makeFolder(path, 0500); }, true},
        {"a file in its place",
         [](const QString &path) {
             // Only the parent is created, leaving the name b free for the file.
             QDir().mkpath(QFileInfo(path).absolutePath());
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QTemporaryDir root;
        const QString path = QDir(root.path()).filePath(QStringLiteral("a/b"));
        test.prepare(path);
        EXPECT_EQ(ensurePrivateFolder(path), test.made);
        if (test.made) {
            EXPECT_TRUE(QFileInfo(path).isDir());
            EXPECT_EQ(modeOf(path), mode_t(0700));
        }
    }
}
