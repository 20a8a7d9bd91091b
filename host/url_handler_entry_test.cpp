// The desktop entry that scripts/install-url-handler writes: the desktop opens kiveta: links with
// this build's program, and a link so opened reaches the running copy.

#include "app/testing/run_task.h"
#include "host/linux/single_instance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::waitUntil;

namespace {

QString binDir()
{
    return qEnvironmentVariable("KIVETA_BIN_DIR");
}

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// in the test.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Replaces what the file held. The file closes on return, so the text is on disk before the script
// is started.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// The value of a key in the entry's group, and the program of its Exec line with the unquoting a
// desktop applies (string escapes, then the quoted argument, then %%).
QString entryValue(const QString &entry, const QString &key)
{
    // The multiline option lets ^ and $ match at every line, and the first match counts; a missing
    // key gives an empty string. The key goes into the pattern as it is, so it must hold no
    // characters special to regular expressions.
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(key),
                                  QRegularExpression::MultilineOption);
    return line.match(entry).captured(1);
}

QString execProgram(const QString &exec)
{
    // Accepts just a quoted program followed by %u; any other form returns an empty string, which
    // then fails the comparison with the installed path. The greedy match runs to the last quote
    // before %u, so escaped quotes inside the path stay in the capture.
    const QRegularExpressionMatch quoted =
        QRegularExpression(QStringLiteral("^\"(.*)\" %u$")).match(exec);
    if (!quoted.hasMatch())
        return {};
    QString program = quoted.captured(1);
    // The outer layer goes first: a dollar sign written as \\$ becomes \$ here and $ in the next
    // step. In the other order the first backslash would be taken as escaping the second, and \$
    // would be left.
    program.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    program.replace(QRegularExpression(QStringLiteral("\\\\(.)")), QStringLiteral("\\1"));
    // Turns "bin dir%%u" back into "bin dir%u". The real %u stands outside the quotes and is
    // already gone.
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

class UrlHandlerEntryTest : public ::testing::Test
{
protected:
    // Points the data and config folders into the temporary home, so the script leaves the
    // tester's own desktop settings alone. The rest of the environment is passed on. The program's
    // path is an argument of its own, so a space in it does not split it.
    void install(const QString &program)
    {
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral("config")));
        script.setProcessEnvironment(environment);
        script.start(QStringLiteral("bash"),
                     {QDir(QStringLiteral(KIVETA_SOURCE_DIR))
                          .filePath(QStringLiteral("scripts/install-url-handler")),
                      program});
        ASSERT_TRUE(script.waitForFinished(20000));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    }

    // A new folder for each test, removed with the fixture, so one test's installation is not seen
    // by the other.
    QTemporaryDir home;
};

} // namespace

// Checks the files the script writes, then starts the program from the written Exec line to see
// that the entry works in practice.
TEST_F(UrlHandlerEntryTest, MakesThisBuildTheDefaultHandlerAndKeepsTheUsersOtherChoices)
{
    // An awkward folder name: a space and a percent sign, which the Exec line must quote.
    const QString folder = home.filePath(QStringLiteral("bin dir%u"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The libraries go along because the copy is started from this folder further down.
    // QFile::copy carries the permissions over, so the program stays executable.
    for (const QString &name : {QStringLiteral("kiveta"), QStringLiteral("libkiveta_engine.so"),
                                QStringLiteral("libkiveta_host.so")})
        ASSERT_TRUE(QFile::copy(QDir(binDir()).filePath(name), QDir(folder).filePath(name)));
    const QString program = QDir(folder).filePath(QStringLiteral("kiveta"));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config"))));
    // The scheme already has a default, between lines about other types: that one value is to
    // change in its place and the others are to stay.
    ASSERT_TRUE(writeText(home.filePath(QStringLiteral("config/mimeapps.list")),
                          "[Default Applications]\ntext/html=browser.desktop;\n"
                          "x-scheme-handler/kiveta=old.desktop;\n[Added Associations]\n"
                          "text/plain=editor.desktop;\n"));
    // The second run starts from the first one's result, so a line or section added twice would
    // show in the exact comparison below.
    install(program);
    install(program);

    const QString entry =
        readText(home.filePath(QStringLiteral("data/applications/kiveta.desktop")));
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_EQ(entryValue(entry, QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(entryValue(entry, QStringLiteral("Name")), QStringLiteral("Kiveta"));
    EXPECT_EQ(entryValue(entry, QStringLiteral("MimeType")),
              QStringLiteral("x-scheme-handler/kiveta;"));
    EXPECT_EQ(execProgram(entryValue(entry, QStringLiteral("Exec"))), program)
        << entryValue(entry, QStringLiteral("Exec")).toStdString();
    EXPECT_EQ(readText(home.filePath(QStringLiteral("config/mimeapps.list"))),
              QStringLiteral("[Default Applications]\ntext/html=browser.desktop;\n"
                             "x-scheme-handler/kiveta=kiveta.desktop;\n[Added Associations]\n"
                             "text/plain=editor.desktop;\n"));

    // Opened as the desktop opens it, while a copy runs: the link reaches that copy.
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    // The toolkit ignores a runtime folder that others may read.
    ASSERT_TRUE(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner));
    // The test itself plays the running copy. It must have claimed its place before the program
    // starts, or there would be no copy to take the link. The path lies in the folder the child
    // gets as XDG_RUNTIME_DIR, so both sides meet there.
    host::SingleInstance running(QDir(runtime).filePath(QStringLiteral("kiveta")));
    ASSERT_TRUE(running.claim());
    QStringList links;
    QObject::connect(&running, &host::SingleInstance::linkReceived,
                     [&](const QString &link) { links.append(link); });
    const QString link = QStringLiteral("kiveta://user/0f8e2a4c-1b3d-4e5f-a6b7-c8d9e0f1a2b3");
    QProcess opened;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    opened.setProcessEnvironment(environment);
    // The program comes from the Exec line, not from the known path, so the quoting is proved by a
    // real start. The link takes the place of %u.
    opened.start(execProgram(entryValue(entry, QStringLiteral("Exec"))), {link});
    // Waits by polling the state, as QProcess::waitForFinished would block this thread, whose
    // event loop has to receive the link meanwhile.
    EXPECT_TRUE(waitUntil([&] { return opened.state() == QProcess::NotRunning; },
                          std::chrono::seconds(20)));
    EXPECT_EQ(opened.exitCode(), 0) << opened.readAllStandardError().toStdString()
                                    << opened.readAllStandardOutput().toStdString();
    // Compares the whole list, so a link delivered twice fails as well as one that is lost or
    // altered.
    EXPECT_EQ(links, QStringList{link});
}

// With no defaults section to change, the script must append one after the existing lines. The
// program is not started here, so its path in the build folder will do without a copy.
TEST_F(UrlHandlerEntryTest, AListWithoutDefaultsGetsTheSection)
{
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("config"))));
    ASSERT_TRUE(writeText(home.filePath(QStringLiteral("config/mimeapps.list")),
                          "[Added Associations]\ntext/plain=editor.desktop;\n"));
    install(QDir(binDir()).filePath(QStringLiteral("kiveta")));
    EXPECT_EQ(readText(home.filePath(QStringLiteral("config/mimeapps.list"))),
              QStringLiteral("[Added Associations]\ntext/plain=editor.desktop;\n"
                             "[Default Applications]\nx-scheme-handler/kiveta=kiveta.desktop;\n"));
}
