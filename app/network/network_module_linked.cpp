// The module linked into the program itself, as the tests and benchmarks use it. The application
// library defines networkModule() on its own, to load the module, so this file (and with it the
// module's code and QtNetwork) never enters that library.

#include "app/network/qt_network_module.h"

namespace kiveta::net {

NetworkModule &networkModule()
{
    static QtNetworkModule module;
    return module;
}

} // namespace kiveta::net
