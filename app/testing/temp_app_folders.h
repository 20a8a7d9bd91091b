#pragma once
// Points the application's folders (data, config, cache, runtime) at a fresh temporary folder for
// the lifetime of the object, so tests never touch the user's real folders.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <optional>

namespace kiveta::testing {

class TempAppFolders
{
public:
    TempAppFolders();
    ~TempAppFolders();
    TempAppFolders(const TempAppFolders &) = delete;
    TempAppFolders &operator=(const TempAppFolders &) = delete;

    QString root() const { return m_dir.path(); }
    // The application support folder as the application sees it.
    QString supportFolder() const;

private:
    QTemporaryDir m_dir;
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

} // namespace kiveta::testing
