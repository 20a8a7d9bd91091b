#pragma once
// Deep links for the application: the links of the command line and those a later start hands
// over through the single-instance socket. The application takes what has waited with "take" on
// kDeepLinkChannel; once it has installed its handler on the application side of that channel,
// every new link goes there as "link". Which links are accepted is the application's choice.

#include "engine/engine.h"

#include <QStringList>

namespace kiveta::host {

class SingleInstance;

inline constexpr char kDeepLinkChannel[] = "kiveta/deep_links";

// The arguments that are links of the program's own scheme, in order.
QStringList commandLineLinks(const QStringList &arguments);

void registerDeepLinkPlugin(engine::PluginRegistrar registrar, SingleInstance &instance,
                            QStringList commandLine);

} // namespace kiveta::host
