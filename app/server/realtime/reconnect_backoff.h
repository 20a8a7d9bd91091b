#pragma once
// Delays between reconnection attempts: doubling from the first delay up to a cap, each spread
// by a random factor so that many clients cut off together do not come back in step.

#include <chrono>
#include <functional>

namespace kiveta {

class ReconnectBackoff
{
public:
    using Millis = std::chrono::milliseconds;
    // Gives a number in [0, 1).
    using Random = std::function<double()>;

    static constexpr Millis kFirstDelay{1000};
    static constexpr Millis kMaxDelay{5000};
    static constexpr double kJitter = 0.5;

    explicit ReconnectBackoff(Millis first = kFirstDelay, Millis cap = kMaxDelay,
                              Random random = {});

    // The delay before the next attempt; each call counts one attempt.
    Millis next();
    void reset() { m_attempts = 0; }

private:
    Millis m_first;
    Millis m_cap;
    Random m_random;
    int m_attempts = 0;
};

} // namespace kiveta
