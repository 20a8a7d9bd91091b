#include "app/server/realtime/reconnect_backoff.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace kiveta;
using std::chrono::milliseconds;

TEST(ReconnectBackoffTest, DoublesWithinTheJitterUpToTheCapAndStartsOverAfterAReset)
{
    for (const double random : {0.0, 0.5, 0.999}) {
        SCOPED_TRACE(random);
        ReconnectBackoff backoff(milliseconds(1000), milliseconds(5000),
                                 [random] { return random; });
        const double factor = 1.0 + ReconnectBackoff::kJitter * (2.0 * random - 1.0);
        EXPECT_EQ(backoff.next(), milliseconds(std::int64_t(1000 * factor)));
        EXPECT_EQ(backoff.next(), milliseconds(std::int64_t(2000 * factor)));
        EXPECT_EQ(backoff.next(), milliseconds(std::int64_t(std::min(4000 * factor, 5000.0))));
        for (int i = 0; i < 200; ++i) {
            const milliseconds delay = backoff.next();
            EXPECT_GE(delay, milliseconds(2500));
            EXPECT_LE(delay, milliseconds(5000));
        }
        backoff.reset();
        EXPECT_EQ(backoff.next(), milliseconds(std::int64_t(1000 * factor)));
    }
}
