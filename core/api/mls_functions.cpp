// The MLS client functions answer "not available" until the MLS layer is linked into the core.
#include "api/function_table.h"

namespace kiveta::core {

namespace {

void notAvailable(Call &)
{
    throw CoreFailure("MLS client functions are not available in this build of the native core");
}

} // namespace

void addMlsFunctions(FunctionTable &table)
{
    constexpr std::int32_t kFirst = 13;
    constexpr std::int32_t kLast = 42;
    for (const auto &function : iface::kFunctions) {
        if (function.id >= kFirst && function.id <= kLast)
            table.add(iface::FunctionId(function.id), notAvailable);
    }
}

} // namespace kiveta::core
