// The program kiveta. Loading the toolkit's libraries takes longer than opening the secret store
// or loading the font configuration, so both start on worker threads first; then the host is
// loaded from beside the program and run. Nothing here uses the toolkit.

#include "host/host_main.h"
#include "host/linux/font_config_warm_up.h"
#include "host/linux/secret_service_warm_up.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path programFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

} // namespace

int main(int argc, char **argv)
{
    kiveta::host::SecretServiceWarmUp secretService;
    kiveta::host::FontConfigWarmUp fontConfig;
    const std::filesystem::path folder = programFolder();
    // Global, as if the program were linked to them. In two steps, the engine with the toolkit's
    // libraries first: no thread can start while libraries load, and the opening's worker starts
    // GLib's bus thread in between.
    void *engine =
        dlopen((folder / kiveta::host::kEngineLibraryFile).c_str(), RTLD_LAZY | RTLD_GLOBAL);
    void *host =
        engine ? dlopen((folder / kiveta::host::kHostLibraryFile).c_str(), RTLD_LAZY | RTLD_GLOBAL)
               : nullptr;
    using Entry = decltype(&kiveta_host_main);
    auto entry =
        host ? reinterpret_cast<Entry>(dlsym(host, kiveta::host::kHostEntryPoint)) : nullptr;
    if (!entry) {
        const char *reason = dlerror();
        std::fprintf(stderr, "kiveta: cannot load the host: %s\n", reason ? reason : "not found");
        return 1;
    }
    return entry(argc, argv, &secretService);
}
