#pragma once
// What a screen state owns for its life, in one place: the listeners it adds to objects it does
// not own and the timers it starts hang on an inner object that goes at dispose, so none of them
// can fire into the state afterwards; and a mark taken before an awaited step tells, once the step
// is done, whether the state may still be written (it lives, and the key it loaded for is still
// the current one). Objects handed to the state are never released here.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace kiveta {

class ScreenLifetime
{
    struct Life
    {
        bool mounted = true;
        quint64 key = 0;
    };

public:
    class Mark
    {
    public:
        // True while the state lives and no key change came after the mark.
        bool current() const
        {
            const std::shared_ptr<Life> life = m_life.lock();
            return life && life->mounted && life->key == m_key;
        }
        explicit operator bool() const { return current(); }

    private:
        friend class ScreenLifetime;
        Mark(std::weak_ptr<Life> life, quint64 key)
            : m_life(std::move(life))
            , m_key(key)
        {}
        std::weak_ptr<Life> m_life;
        quint64 m_key;
    };

    ScreenLifetime();
    ~ScreenLifetime();
    ScreenLifetime(const ScreenLifetime &) = delete;
    ScreenLifetime &operator=(const ScreenLifetime &) = delete;

    bool mounted() const { return m_life->mounted; }
    Mark mark() const { return Mark(m_life, m_life->key); }
    // The state now loads for another key: marks taken before go stale.
    void keyChanged() { ++m_life->key; }

    // Connects a signal of an object the state does not own; the connection goes at dispose.
    template <typename Sender, typename Signal, typename Slot>
    void listen(const Sender *sender, Signal signal, Slot &&slot)
    {
        if (m_anchor)
            QObject::connect(sender, signal, m_anchor.get(), std::forward<Slot>(slot));
    }
    // A timer of the state, stopped and released at dispose; none once disposed.
    QTimer *timer(std::chrono::milliseconds interval, bool singleShot, std::function<void()> fire);
    // Runs `fire` once after `delay` unless the state was disposed first.
    void after(std::chrono::milliseconds delay, std::function<void()> fire);

    // Releases the listeners and timers and makes every mark stale. Runs once; the destructor
    // runs it too.
    void dispose();

private:
    std::shared_ptr<Life> m_life;
    std::unique_ptr<QObject> m_anchor;
};

} // namespace kiveta
