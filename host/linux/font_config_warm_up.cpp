#include "host/linux/font_config_warm_up.h"

#include <dlfcn.h>

namespace kiveta::host {

FontConfigWarmUp::FontConfigWarmUp()
    : m_worker([] {
        // The toolkit links the same library and then finds it loaded, its configuration read.
        void *library = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL);
        if (!library)
            return;
        using Init = int (*)();
        if (auto init = reinterpret_cast<Init>(dlsym(library, "FcInit")))
            init();
    })
{}

FontConfigWarmUp::~FontConfigWarmUp()
{
    m_worker.join();
}

} // namespace kiveta::host
