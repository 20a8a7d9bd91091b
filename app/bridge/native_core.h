#pragma once
// The process-wide entry to the native core: opens the library once, binds its exports, checks
// that it was built from the same interface description as this application and connects the
// library's replies to the UI thread.

#include "app/bridge/native_core_library.h"
#include "app/bridge/native_handle.h"

#include "kiveta_core_interface.h"

#include <QCoro/QCoroTask>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace kiveta {

// A call made in the wrong state (before initialisation, or a second initialisation).
class NativeStateError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

struct NativeCoreExports
{
    void (*dispatch)(std::int32_t, std::int64_t, std::uint8_t *, std::int32_t,
                     std::int32_t) = nullptr;
    std::uint8_t *(*bufferAlloc)(std::int32_t) = nullptr;
    std::uint8_t *(*bufferResize)(std::uint8_t *, std::int32_t, std::int32_t) = nullptr;
    std::int32_t (*contentHash)() = nullptr;
    void (*setPostFunction)(bool (*)(std::int64_t, void *)) = nullptr;
    std::intptr_t (*initHostApi)(void *) = nullptr;
    void (*(*shutdownCallback)())(void *) = nullptr;
};

class NativeCore
{
public:
    // The process-wide bridge; tests create their own.
    static NativeCore &instance();
    NativeCore() = default;

    bool initialized() const { return m_exports.has_value(); }
    // Opens the library (or uses the one given), binds the exports, checks the content hash and
    // hands the library the reply hook. The library's shutdown callback is registered once per
    // process, to run when the application object goes.
    void initialize(std::optional<NativeCoreLibrary> library = std::nullopt);
    // initialize, then the library's own start (function 55) through the ordinary call path.
    QCoro::Task<void> start(std::optional<NativeCoreLibrary> library = std::nullopt);
    // Throws NativeStateError when initialisation has not finished.
    const NativeCoreExports &exports() const;
    // The strong-count exports of the handle type at that position of the interface, bound on
    // first use; throws NativeStateError before initialisation.
    HandleTypeExports handleExports(std::size_t handleType);
    QString loadDescription() const { return m_library ? m_library->description : QString(); }

private:
    std::optional<NativeCoreLibrary> m_library;
    std::optional<NativeCoreExports> m_exports;
    std::array<std::optional<HandleTypeExports>, std::size(core_interface::kHandleTypes)>
        m_handleExports;
};

// The start-up's task: starts the process-wide bridge; fails when the library cannot be used.
QCoro::Task<void> startNativeCore();

} // namespace kiveta
