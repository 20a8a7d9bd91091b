/*
 * Points the XDG base folders at subfolders of one temporary directory, remembers what each
 * variable held before, and puts the environment back on destruction.
 */
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace kiveta::testing {

namespace {
const char *const kVariables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                                  "XDG_STATE_HOME"};
}

TempAppFolders::TempAppFolders()
{
    for (const char *name : kVariables) {
        const QByteArray key(name);
        // An unset variable is stored as no value, distinct from one set to an empty string, so
        // the destructor knows to unset it.
        m_saved[key] = qEnvironmentVariableIsSet(name)
                           ? std::optional<QByteArray>(qgetenv(name))
                           : std::nullopt;
        const QString folder = m_dir.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
}

TempAppFolders::~TempAppFolders()
{
    // Members outlive the destructor's body, so the variables are restored before m_dir is
    // destroyed.
    for (const auto &[name, value] : m_saved) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

QString TempAppFolders::supportFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace kiveta::testing
