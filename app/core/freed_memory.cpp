#include "app/core/freed_memory.h"

#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kiveta {

namespace {

// Blocks from this size on are mapped on their own and unmapped when freed; fixing the size also
// keeps the allocator from raising it after the first large free.
constexpr int kOwnPagesFrom = 64 * 1024;
constexpr int kTrimFrom = 64 * 1024;

} // namespace

void makeFreedMemoryReturnable()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
    mallopt(M_TRIM_THRESHOLD, kTrimFrom);
#endif
}

void returnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace kiveta
