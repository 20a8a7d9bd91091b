// The program kiveta. It starts the reader of the application's secure-storage entries before
// anything else, loads the toolkit's libraries, reads the font configuration on a worker while
// the host loads, and runs the host. Nothing here uses the toolkit.

#include "host/host_main.h"
#include "host/linux/font_config_warm_up.h"
#include "host/linux/secret_read_ahead.h"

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
    const std::filesystem::path folder = programFolder();
    // First, so that the answer is in by the time the application asks for it.
    kiveta::host::SecretReadAhead secrets(folder / kiveta::host::kSecretReaderFile,
                                          kiveta::host::startupSecretService());
    // Global, as if the program were linked to them. The engine with the toolkit's libraries
    // first, with no other thread running: one beside the loader slows it by more than its own
    // work takes.
    void *engine =
        dlopen((folder / kiveta::host::kEngineLibraryFile).c_str(), RTLD_LAZY | RTLD_GLOBAL);
    kiveta::host::FontConfigWarmUp fontConfig;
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
    return entry(argc, argv, &secrets);
}
