/*
 * Keeps a process-wide set of resolved state file paths behind one mutex: constructing a claim
 * inserts its path or throws if it is already there, and destroying the claim takes it out again.
 */
#include "api/state_file_claim.h"

#include "base/core_failure.h"

#include <filesystem>
#include <mutex>
#include <set>

namespace kiveta::core {

namespace {

std::mutex gMutex;
std::set<std::string> gClaimed;

std::string canonical(const std::string &path)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error)
        resolved = std::filesystem::absolute(path, error).lexically_normal();
    return resolved.string();
}

} // namespace

StateFileClaim::StateFileClaim(const std::string &path)
    : m_path(canonical(path))
{
    std::lock_guard lock(gMutex);
    // A throw here skips the destructor, so the earlier claim keeps its entry.
    if (!gClaimed.insert(m_path).second)
        throw CoreFailure("the MLS state file is already open in this process");
}

StateFileClaim::~StateFileClaim()
{
    std::lock_guard lock(gMutex);
    gClaimed.erase(m_path);
}

} // namespace kiveta::core
