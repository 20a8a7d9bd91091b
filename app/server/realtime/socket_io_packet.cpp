#include "app/server/realtime/socket_io_packet.h"

#include <charconv>

namespace kiveta {

namespace {

bool shapeFits(SocketIoPacketType type, const std::optional<nlohmann::json> &data)
{
    switch (type) {
    case SocketIoPacketType::connect:
        return !data || data->is_object();
    case SocketIoPacketType::disconnect:
        return !data;
    case SocketIoPacketType::event:
        return data && data->is_array() && !data->empty() && (*data)[0].is_string();
    case SocketIoPacketType::ack:
        return data && data->is_array();
    case SocketIoPacketType::connectError:
        return data && (data->is_object() || data->is_string());
    }
    return false;
}

} // namespace

std::string encodeSocketIoPacket(const SocketIoPacket &packet)
{
    std::string text(1, char('0' + int(packet.type)));
    if (packet.nsp != "/")
        text += packet.nsp + ',';
    if (packet.ackId)
        text += std::to_string(*packet.ackId);
    if (packet.data)
        text += packet.data->dump();
    return text;
}

std::optional<SocketIoPacket> decodeSocketIoPacket(std::string_view text)
{
    if (text.empty() || text[0] < '0' || text[0] > '4')
        return std::nullopt;
    SocketIoPacket packet;
    packet.type = SocketIoPacketType(text[0] - '0');
    std::size_t at = 1;
    if (at < text.size() && text[at] == '/') {
        const std::size_t comma = text.find(',', at);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        packet.nsp = std::string(text.substr(at, end - at));
        at = comma == std::string_view::npos ? text.size() : comma + 1;
    }
    std::size_t digits = at;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits > at) {
        std::int64_t id = 0;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + digits, id);
        if (error != std::errc() || end != text.data() + digits)
            return std::nullopt;
        packet.ackId = id;
        at = digits;
    }
    if (at < text.size()) {
        auto data = nlohmann::json::parse(text.substr(at), nullptr, false);
        if (data.is_discarded())
            return std::nullopt;
        packet.data = std::move(data);
    }
    if (!shapeFits(packet.type, packet.data))
        return std::nullopt;
    return packet;
}

} // namespace kiveta
