// The one symbol the loadable module exports.

#include "app/network/qt_network_module.h"

extern "C" __attribute__((visibility("default"))) kiveta::net::NetworkModule *
kiveta_network_module()
{
    static kiveta::net::QtNetworkModule module;
    return &module;
}
