/*
 * Checks the search order for the library file, the one-time initialisation of the bridge and the
 * refusal of a library built from another interface. The loading tests lay out copies of the built
 * library in temporary folders and compare the description of what was opened. The bridge tests
 * mostly use a NativeCore of their own, so that a failed or absent initialisation does not touch
 * the process-wide one, which only the last test starts. KIVETA_BIN_DIR and
 * KIVETA_CORE_MISMATCH_DIR must name the folders with the matching and the mismatching library.
 */
#include "app/bridge/native_core.h"

#include "app/bridge/core_call.h"
#include "app/bridge/core_functions.h"
#include "app/bridge/native_core_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiveta;

namespace {

QString builtLibrary()
{
    return QDir(qEnvironmentVariable("KIVETA_BIN_DIR"))
        .filePath(QString::fromLatin1(kNativeCoreSubfolder) + QLatin1Char('/') +
                  QString::fromLatin1(kNativeCoreFile));
}

// Returns the full path of the copy, which equals the description of a library found in its
// preferred folder. The folder is made first because QFile::copy creates none; copy also refuses
// to overwrite, so each folder can be filled once.
QString placeLibrary(const QString &folder, const QString &from = builtLibrary())
{
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(QString::fromLatin1(kNativeCoreFile));
    EXPECT_TRUE(QFile::copy(from, target)) << from.toStdString();
    return target;
}

} // namespace

TEST(NativeCoreLoadingTest, TakesTheEnvironmentFolderThenTheExecutablesSubfolder)
{
    QTemporaryDir root;
    const QString exe = QDir(root.path()).filePath(QStringLiteral("exe"));
    const QString inSubfolder =
        placeLibrary(QDir(exe).filePath(QString::fromLatin1(kNativeCoreSubfolder)));
    // This second copy must lose to the subfolder now, and is the first fallback to be found at
    // the end of the test.
    placeLibrary(exe);

    auto fromSubfolder = loadNativeCoreLibraryFrom(exe, QString());
    EXPECT_EQ(fromSubfolder.description, inSubfolder)
        << "the subfolder copy wins over the one beside";

    const QString env = QDir(root.path()).filePath(QStringLiteral("env"));
    const QString inEnv = placeLibrary(env);
    EXPECT_EQ(loadNativeCoreLibraryFrom(exe, env).description, inEnv);

    // A named folder without the library goes straight to the fallback folders, never to the
    // subfolder.
    const QString empty = QDir(root.path()).filePath(QStringLiteral("empty"));
    const auto fallback = loadNativeCoreLibraryFrom(exe, empty);
    // The description of a fallback starts with the path opened and then names the one tried
    // first, here inside the folder that was never created.
    EXPECT_TRUE(
        fallback.description.startsWith(QDir(exe).filePath(QString::fromLatin1(kNativeCoreFile))));
    EXPECT_TRUE(fallback.description.contains(empty));
}

TEST(NativeCoreLoadingTest, NeverLoadsFromTheCurrentFolder)
{
    QTemporaryDir root;
    const QString cwd = QDir(root.path()).filePath(QStringLiteral("cwd"));
    placeLibrary(QDir(cwd).filePath(QString::fromLatin1(kNativeCoreSubfolder)));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cwd);
    const QString exe = QDir(root.path()).filePath(QStringLiteral("exe"));
    QDir().mkpath(exe);
    // The executable's folder is empty, yet a system folder may hold an installed library, so both
    // a load from elsewhere and a load error pass. Only a path under the current folder fails.
    try {
        const auto loaded = loadNativeCoreLibraryFrom(exe, QString());
        EXPECT_FALSE(loaded.description.startsWith(cwd)) << loaded.description.toStdString();
    } catch (const NativeLoadError &) {
        SUCCEED() << "no library outside the current folder";
    }
    // The current folder belongs to the whole process: it is put back for later tests, and before
    // the temporary folder is deleted.
    QDir::setCurrent(previous);
}

TEST(NativeCoreTest, InitialisesOnceAndRefusesALibraryFromAnotherInterface)
{
    NativeCore core;
    EXPECT_FALSE(core.initialized());
    EXPECT_THROW(core.exports(), NativeStateError);

    QTemporaryDir mismatchFolder;
    const QString mismatch =
        placeLibrary(mismatchFolder.path(), QDir(qEnvironmentVariable("KIVETA_CORE_MISMATCH_DIR"))
                                                .filePath(QString::fromLatin1(kNativeCoreFile)));
    // A plain try block instead of EXPECT_THROW, because the message is checked too: other
    // NativeStateErrors, such as the one for a second initialisation, would have the same type.
    try {
        NativeCore other;
        other.initialize(loadNativeCoreLibraryFrom(QString(), mismatchFolder.path()));
        ADD_FAILURE() << "a library from another interface was accepted";
    } catch (const NativeStateError &error) {
        EXPECT_NE(std::string(error.what()).find("out of sync"), std::string::npos);
    }

    core.initialize(loadNativeCoreLibraryFrom(QString(), QFileInfo(builtLibrary()).path()));
    EXPECT_TRUE(core.initialized());
    EXPECT_NE(core.exports().dispatch, nullptr);
    // The refused second call must leave the first initialisation in force, which the next line
    // checks.
    EXPECT_THROW(core.initialize(), NativeStateError);
    EXPECT_TRUE(core.initialized());
}

TEST(NativeCoreTest, StartRunsNothingWithALibraryFromAnotherInterface)
{
    NativeCore core;
    auto started = core.start(
        loadNativeCoreLibraryFrom(QString(), qEnvironmentVariable("KIVETA_CORE_MISMATCH_DIR")));
    // The refusal is expected from the task when it is run, not from the call to start above.
    EXPECT_THROW(kiveta::testing::runTask(std::move(started)), NativeStateError);
    EXPECT_FALSE(core.initialized()) << "no call, the library's own start included, can be made";
}

TEST(NativeCoreTest, ACallBeforeInitialisationFailsAtOnce)
{
    NativeCore core;
    auto call = callNativeOn<core_interface::FunctionId::NewArchiveKey, QByteArray>(core);
    // Failed before it could allocate or dispatch: there is nothing to wait for.
    EXPECT_TRUE(call.isReady());
    EXPECT_THROW(kiveta::testing::runTask(std::move(call)), NativeStateError);
    EXPECT_THROW(core.handleExports(0), NativeStateError);
}

TEST(NativeCoreTest, StartsTheProcessWideBridgeAndCallsThrough)
{
    // Does nothing if the bridge already runs in this process, so the test does not depend on
    // being the first to start it.
    kiveta::testing::startNativeCoreOnce();
    EXPECT_TRUE(NativeCore::instance().initialized());
    EXPECT_THROW(kiveta::testing::runTask(startNativeCore()), NativeStateError);
    EXPECT_EQ(kiveta::testing::runTask(newArchiveKey()).size(), 32);
}
