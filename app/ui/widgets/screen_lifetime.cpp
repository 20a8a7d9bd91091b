/*
 * Timers and listeners hang on one anchor object, so resetting that pointer ends them together,
 * while a separate shared record lets marks be asked even after this object is gone.
 */
#include "app/ui/widgets/screen_lifetime.h"

namespace kiveta {

ScreenLifetime::ScreenLifetime()
    : m_life(std::make_shared<Life>())
    , m_anchor(std::make_unique<QObject>())
{}

ScreenLifetime::~ScreenLifetime()
{
    dispose();
}

QTimer *ScreenLifetime::timer(std::chrono::milliseconds interval, bool singleShot,
                              std::function<void()> fire)
{
    if (!m_anchor)
        return nullptr;
    auto *timer = new QTimer(m_anchor.get());
    timer->setInterval(interval);
    timer->setSingleShot(singleShot);
    QObject::connect(timer, &QTimer::timeout, m_anchor.get(), std::move(fire));
    return timer;
}

void ScreenLifetime::after(std::chrono::milliseconds delay, std::function<void()> fire)
{
    if (m_anchor)
        QTimer::singleShot(delay, m_anchor.get(), std::move(fire));
}

void ScreenLifetime::dispose()
{
    // The flag drops first, so anything run by the anchor's destruction already finds its mark
    // stale.
    m_life->mounted = false;
    m_anchor.reset();
}

} // namespace kiveta
