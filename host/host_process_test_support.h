/*
 * Prepares the program and its environment but leaves starting it to the test, which may still
 * change the environment through the public process. Two objects given the same home share a
 * runtime folder and so behave as two starts in one session.
 */
#pragma once
// For tests: a kiveta process with folders of its own, on the offscreen platform unless the test
// says otherwise, with an unreachable backend.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace kiveta::host::testing {

class HostProcess
{
public:
    // The home must outlive this object, since QTemporaryDir deletes the folders when it is
    // destroyed.
    HostProcess(const QTemporaryDir &home, const QString &coreDir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            // Each folder carries its variable's name, and tests build paths from that, such as
            // XDG_DATA_HOME/kiveta/crashes.log.
            const QString folder = QDir(home.path()).filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
            env.insert(QString::fromLatin1(name), folder);
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KIVETA_CORE_DIR"), coreDir);
        env.insert(QStringLiteral("KIVETA_API_BASE"), QStringLiteral("http://127.0.0.1:9/api"));
        process.setProcessEnvironment(env);
        process.setProgram(
            QDir(qEnvironmentVariable("KIVETA_BIN_DIR")).filePath(QStringLiteral("kiveta")));
    }
    QProcess process;
};

inline QString nativeCoreDir()
{
    return QDir(qEnvironmentVariable("KIVETA_BIN_DIR"))
        .filePath(QStringLiteral("native/kiveta_core/lib"));
}

} // namespace kiveta::host::testing
