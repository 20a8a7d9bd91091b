/*
 * Maps function ids to handlers in an array indexed by id, filled once when the table is first
 * used. The questions about an id are answered from the interface's own list, so an undeclared id
 * gets a neutral answer instead of an error.
 */
#include "api/function_table.h"

namespace kiveta::core {

namespace {

// add() indexes the array without a range check, so this compile-time test is what keeps declared
// ids within 0 to 127.
static_assert(
    [] {
        for (const auto &function : iface::kFunctions) {
            if (function.id < 0 || function.id > FunctionTable::kMaxId)
                return false;
        }
        return true;
    }(),
    "a function id of the interface lies outside the table");

const iface::FunctionInfo *info(std::int32_t id)
{
    for (const auto &function : iface::kFunctions) {
        if (function.id == id)
            return &function;
    }
    return nullptr;
}

} // namespace

FunctionTable::FunctionTable()
{
    addStoreFunctions(*this);
    addCryptoFunctions(*this);
    addMlsFunctions(*this);
}

const FunctionTable &FunctionTable::instance()
{
    // Built once even when threads race to the first call, and never deleted, so it stays usable
    // during process exit.
    static const FunctionTable *table = new FunctionTable;
    return *table;
}

void FunctionTable::add(iface::FunctionId id, Handler handler)
{
    m_handlers[std::size_t(id)] = handler;
}

Handler FunctionTable::handler(std::int32_t id) const
{
    // The range test must come before the array access. A declared id without a handler passes it
    // and returns the null the array started with.
    if (id < 0 || id > kMaxId || !info(id))
        return nullptr;
    return m_handlers[std::size_t(id)];
}

iface::ErrorKind FunctionTable::errorKind(std::int32_t id) const
{
    const iface::FunctionInfo *function = info(id);
    return function ? function->errorKind : iface::ErrorKind::None;
}

bool FunctionTable::runsOnCaller(std::int32_t id) const
{
    const iface::FunctionInfo *function = info(id);
    return function && function->runsOnCaller;
}

const char *FunctionTable::name(std::int32_t id) const
{
    const iface::FunctionInfo *function = info(id);
    return function ? function->name : "unknown function";
}

} // namespace kiveta::core
