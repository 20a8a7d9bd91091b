#include "app/server/realtime/socket_io_packet.h"

#include <gtest/gtest.h>

using namespace kiveta;
using Json = nlohmann::json;

TEST(SocketIoPacketTest, EncodesTheNamespaceAckIdAndData)
{
    Json auth = Json::object();
    auth["token"] = "t";
    auth["renews"] = true;
    EXPECT_EQ(encodeSocketIoPacket({SocketIoPacketType::connect, "/realtime", std::nullopt, auth}),
              R"(0/realtime,{"renews":true,"token":"t"})");
    EXPECT_EQ(encodeSocketIoPacket(
                  {SocketIoPacketType::disconnect, "/realtime", std::nullopt, std::nullopt}),
              "1/realtime,");
    EXPECT_EQ(encodeSocketIoPacket({SocketIoPacketType::ack, "/realtime", 12, Json::array()}),
              "3/realtime,12[]");
    EXPECT_EQ(
        encodeSocketIoPacket({SocketIoPacketType::event, "/", std::nullopt, Json::array({"a"})}),
        R"(2["a"])");
}

TEST(SocketIoPacketTest, DecodesWhatTheServerSendsAndRefusesMalformedText)
{
    struct Case
    {
        const char *text;
        std::optional<SocketIoPacket> expected;
    };
    const Case cases[] = {
        {R"(0/realtime,{"sid":"abc"})", SocketIoPacket{SocketIoPacketType::connect, "/realtime",
                                                       std::nullopt, Json{{"sid", "abc"}}}},
        {R"(4/realtime,{"message":"token_expired"})",
         SocketIoPacket{SocketIoPacketType::connectError, "/realtime", std::nullopt,
                        Json{{"message", "token_expired"}}}},
        {"1/realtime,",
         SocketIoPacket{SocketIoPacketType::disconnect, "/realtime", std::nullopt, std::nullopt}},
        {R"(2/realtime,["layout:changed",{"version":7}])",
         SocketIoPacket{SocketIoPacketType::event, "/realtime", std::nullopt,
                        Json::parse(R"(["layout:changed",{"version":7}])")}},
        {R"(2/realtime,15["ping"])",
         SocketIoPacket{SocketIoPacketType::event, "/realtime", 15, Json::array({"ping"})}},
        {R"(2["x",1])",
         SocketIoPacket{SocketIoPacketType::event, "/", std::nullopt, Json::parse(R"(["x",1])")}},
        {"", std::nullopt},
        {"9/realtime,", std::nullopt},
        {R"(51-/realtime,["x",{"_placeholder":true,"num":0}])", std::nullopt},
        {R"(2/realtime,["x",)", std::nullopt},
        {R"(2/realtime,{"x":1})", std::nullopt},
        {"2/realtime,[]", std::nullopt},
        {"2/realtime,[7]", std::nullopt},
        {"1/realtime,{}", std::nullopt},
        {"2/realtime,99999999999999999999[\"x\"]", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decodeSocketIoPacket(c.text), c.expected);
    }
}
