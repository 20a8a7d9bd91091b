#pragma once
// Runs asynchronous jobs of one key strictly one after another in call order, and jobs of other
// keys independently. A failing job does not stop the ones after it; its caller still sees the
// failure. A key holds nothing once its last job has finished.

#include <QCoro/QCoroTask>
#include <QObject>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace kiveta {

// One job's place in a chain: finished once the job is done, whatever its outcome.
class ChainLink : public QObject
{
    Q_OBJECT
public:
    bool isDone() const { return m_done; }
    void finish();
    QCoro::Task<void> wait();

signals:
    void finished();

private:
    bool m_done = false;
};

template <typename Key>
class KeyedChain
{
public:
    template <typename T>
    using Job = std::function<QCoro::Task<T>()>;

    // The chain must outlive the returned task.
    template <typename T>
    QCoro::Task<T> run(Key key, Job<T> job);

    bool idle(const Key &key) const
    {
        const auto tail = m_tails.find(key);
        return tail == m_tails.end() || tail->second->isDone();
    }

    // Completes once every job of the key queued so far has finished.
    QCoro::Task<void> drained(Key key)
    {
        while (!idle(key)) {
            const std::shared_ptr<ChainLink> tail = m_tails.find(key)->second;
            co_await tail->wait();
        }
    }

private:
    std::shared_ptr<ChainLink> enter(const Key &key, const std::shared_ptr<ChainLink> &mine)
    {
        return std::exchange(m_tails[key], mine);
    }

    void leave(const Key &key, const std::shared_ptr<ChainLink> &mine)
    {
        mine->finish();
        const auto tail = m_tails.find(key);
        if (tail != m_tails.end() && tail->second == mine)
            m_tails.erase(tail);
    }

    std::map<Key, std::shared_ptr<ChainLink>> m_tails;
};

template <typename Key>
template <typename T>
QCoro::Task<T> KeyedChain<Key>::run(Key key, Job<T> job)
{
    const auto mine = std::make_shared<ChainLink>();
    const std::shared_ptr<ChainLink> previous = enter(key, mine);
    if (previous)
        co_await previous->wait();
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await job();
        } catch (...) {
            failure = std::current_exception();
        }
        leave(key, mine);
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        try {
            result.emplace(co_await job());
        } catch (...) {
            failure = std::current_exception();
        }
        leave(key, mine);
        if (failure)
            std::rethrow_exception(failure);
        T value = std::move(*result);
        co_return value;
    }
}

} // namespace kiveta
