#pragma once
// One Socket.IO (protocol 5) packet as it travels inside an Engine.IO message packet:
// "<type>[<namespace>,][<ack id>][<JSON data>]". Binary attachments are not used by the backend
// and are refused by the decoder.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiveta {

enum class SocketIoPacketType { connect = 0, disconnect = 1, event = 2, ack = 3, connectError = 4 };

struct SocketIoPacket
{
    SocketIoPacketType type = SocketIoPacketType::event;
    std::string nsp = "/";
    std::optional<std::int64_t> ackId;
    std::optional<nlohmann::json> data;

    bool operator==(const SocketIoPacket &) const = default;
};

std::string encodeSocketIoPacket(const SocketIoPacket &packet);
// None for text that is not a well-formed packet: an unknown or binary type, broken JSON, or
// data of the wrong shape for the type (an event needs an array that starts with its name).
std::optional<SocketIoPacket> decodeSocketIoPacket(std::string_view text);

} // namespace kiveta
