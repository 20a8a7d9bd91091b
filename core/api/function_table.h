// The handler of each function id, with the error kind the interface declares for it.
#pragma once

#include "api/call.h"
#include "kiveta_core_interface.h"

#include <array>

namespace kiveta::core {

using Handler = void (*)(Call &);

class FunctionTable
{
public:
    static constexpr std::int32_t kMaxId = 127;

    static const FunctionTable &instance();
    void add(iface::FunctionId id, Handler handler);
    // Null for an id the interface does not declare or no handler serves.
    Handler handler(std::int32_t id) const;
    // ErrorKind::None for an unknown id.
    iface::ErrorKind errorKind(std::int32_t id) const;
    const char *name(std::int32_t id) const;
    // Whether the interface marks the function to run on the calling thread.
    bool runsOnCaller(std::int32_t id) const;

private:
    FunctionTable();

    std::array<Handler, kMaxId + 1> m_handlers{};
};

void addStoreFunctions(FunctionTable &table);
void addCryptoFunctions(FunctionTable &table);
void addMlsFunctions(FunctionTable &table);

} // namespace kiveta::core
