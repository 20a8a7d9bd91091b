#pragma once
// Whether the desktop prefers a dark colour scheme, as the host's screen-info plugin reads it
// (off the UI thread). A host without that plugin means light.

#include <QCoro/QCoroTask>

namespace kiveta::engine {
class MethodChannels;
}

namespace kiveta {

QCoro::Task<bool> desktopPrefersDark(engine::MethodChannels &channels);

} // namespace kiveta
