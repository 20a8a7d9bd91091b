// The content hash of the interface this library was built from, given by CMake, so the
// mismatch variant can be built from the same sources with another value.
#include "kiveta_core.h"

extern "C" int32_t kvc_content_hash(void)
{
    return KIVETA_CORE_CONTENT_HASH;
}
