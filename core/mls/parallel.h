// Spreads independent per-member crypto work (signature checks, HPKE encryptions) over the
// machine's cores; large groups otherwise spend most of a commit or join on it.
#pragma once

#include <cstddef>
#include <functional>

namespace kiveta::mls {

// Calls fn(i) for every i below count, on several threads once count is large enough. The first
// exception thrown by any call is rethrown after all threads have finished.
void parallelFor(std::size_t count, const std::function<void(std::size_t)> &fn);

} // namespace kiveta::mls
