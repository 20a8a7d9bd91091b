#include "app/server/realtime/realtime_url.h"

#include <gtest/gtest.h>

using namespace kiveta;

TEST(RealtimeUrlTest, KeepsTheHostAndNeverFallsToClearTextOffLoopback)
{
    const std::pair<const char *, const char *> cases[] = {
        {"https://kiveta.online/api", "wss://kiveta.online/socket.io/?EIO=4&transport=websocket"},
        {"https://kiveta.online:8443/api/v2?x=1#f",
         "wss://kiveta.online:8443/socket.io/?EIO=4&transport=websocket"},
        {"http://127.0.0.1:4000/api", "ws://127.0.0.1:4000/socket.io/?EIO=4&transport=websocket"},
        {"http://localhost:4000/api", "ws://localhost:4000/socket.io/?EIO=4&transport=websocket"},
        {"http://kiveta.online/api", "wss://kiveta.online/socket.io/?EIO=4&transport=websocket"},
        {"https://user:secret@kiveta.online/api",
         "wss://kiveta.online/socket.io/?EIO=4&transport=websocket"},
        {"ftp://kiveta.online/api", ""},
        {"/api", ""},
    };
    for (const auto &[base, expected] : cases) {
        SCOPED_TRACE(base);
        const auto url = realtimeUrl(QUrl(QString::fromLatin1(base)));
        EXPECT_EQ(url ? url->toString() : QString(), QString::fromLatin1(expected));
    }
}
