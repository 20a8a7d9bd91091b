#pragma once
// For tests: the process-wide bridge started once over the built library, and the library's
// strong count of a handle.

#include "app/bridge/native_core.h"
#include "app/testing/run_task.h"

#include <QDir>
#include <QLibrary>

namespace kiveta::testing {

inline QString builtNativeCoreFolder()
{
    return QDir(qEnvironmentVariable("KIVETA_BIN_DIR"))
        .filePath(QString::fromLatin1(kNativeCoreSubfolder));
}

inline void startNativeCoreOnce()
{
    if (NativeCore::instance().initialized())
        return;
    qputenv(kNativeCoreDirVariable, builtNativeCoreFolder().toLocal8Bit());
    runTask(startNativeCore());
}

// The native strong count of the object at the address, 0 once the library has let it go.
inline std::int32_t nativeStrongCount(std::uint64_t address)
{
    using StrongCount = std::int32_t (*)(void *);
    static const auto strongCount = reinterpret_cast<StrongCount>(
        QLibrary(NativeCore::instance().loadDescription()).resolve("kvc_strong_count"));
    return strongCount(reinterpret_cast<void *>(std::uintptr_t(address)));
}

} // namespace kiveta::testing
