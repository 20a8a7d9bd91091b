#include "app/server/realtime/reconnect_backoff.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace kiveta {

ReconnectBackoff::ReconnectBackoff(Millis first, Millis cap, Random random)
    : m_first(first)
    , m_cap(cap)
    , m_random(random ? std::move(random)
                      : Random([] { return QRandomGenerator::global()->generateDouble(); }))
{}

ReconnectBackoff::Millis ReconnectBackoff::next()
{
    // Computed in floating point and capped before jitter, so a long outage cannot overflow.
    const double base = std::min(double(m_first.count()) * std::exp2(std::min(m_attempts, 62)),
                                 double(m_cap.count()));
    ++m_attempts;
    const double spread = base * kJitter * (2.0 * m_random() - 1.0);
    return Millis(qint64(std::min(base + spread, double(m_cap.count()))));
}

} // namespace kiveta
