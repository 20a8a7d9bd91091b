#pragma once
// The realtime endpoint derived from the REST base URL: same host and port, the protocol's
// handshake path, WebSocket transport only.

#include <QUrl>

#include <optional>

namespace kiveta {

inline constexpr char kRealtimeNamespace[] = "/realtime";

// https becomes wss and http becomes ws only for a loopback host; plain http elsewhere is taken
// up to wss, never down to clear text. None for a URL that names no host or another scheme.
std::optional<QUrl> realtimeUrl(const QUrl &apiBase);

} // namespace kiveta
