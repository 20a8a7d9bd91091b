// The application library's network module: the one beside it, loaded on the first call.

#include "app/core/network_module_loading.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace kiveta::net {

namespace {

QString ownFolder()
{
    Dl_info self{};
    if (dladdr(reinterpret_cast<void *>(&ownFolder), &self) == 0 || !self.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(self.dli_fname)).absolutePath();
}

} // namespace

NetworkModule &networkModule()
{
    static NetworkModule &module = loadNetworkModule(ownFolder());
    return module;
}

} // namespace kiveta::net
