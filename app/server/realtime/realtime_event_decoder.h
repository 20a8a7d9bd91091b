#pragma once
// Turns a realtime notice (event name and JSON payload) into its record. Numbers are read with
// their JSON kind kept: an integer is told from a real, and a real is truncated to an integer.

#include "app/server/realtime/realtime_event.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace kiveta {

// None when the payload is not an object, a required member is missing or of the wrong kind, a
// time does not parse, or the name is not a notice with a record. Throws FormatException when an
// optional number has the wrong kind or a "sealed" text is not standard base64: those point at a
// fault on the sending side and are worth a diagnostics line.
std::optional<RealtimeRecord> decodeRealtimeEvent(std::string_view name,
                                                  const nlohmann::json &payload);

} // namespace kiveta
