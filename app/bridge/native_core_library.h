#pragma once
// Finding and opening the native core library file.

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

class QLibrary;

namespace kiveta {

class NativeLoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct NativeCoreLibrary
{
    std::shared_ptr<QLibrary> library;
    // The path opened, or the fallback's file name with the path tried first; for messages only.
    QString description;
};

inline constexpr char kNativeCoreFile[] = "libkiveta_core.so";
inline constexpr char kNativeCoreDirVariable[] = "KIVETA_CORE_DIR";
inline constexpr char kNativeCoreSubfolder[] = "native/kiveta_core/lib";

// The folder named by KIVETA_CORE_DIR, else the build-output subfolder of the executable's folder
// (never the current folder, where anybody may plant a library); without a file there, the
// application's and the system's library folders. Throws NativeLoadError.
NativeCoreLibrary loadNativeCoreLibrary();
NativeCoreLibrary loadNativeCoreLibraryFrom(const QString &executableFolder,
                                            const QString &environmentFolder);

} // namespace kiveta
