#pragma once
// Runs a coroutine task to completion inside a nested event loop, passing on its result or its
// exception, and failing the test when it does not finish in time.

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

namespace kiveta::testing {

class TaskTimedOut : public std::runtime_error
{
public:
    TaskTimedOut()
        : std::runtime_error("task did not finish in time")
    {
    }
};

namespace detail {
template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T> &value, std::exception_ptr &error,
                          bool &done, QEventLoop &loop)
{
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::exception_ptr &error, bool &done,
                                     QEventLoop &loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline void spin(bool &done, QEventLoop &loop, std::chrono::milliseconds timeout)
{
    if (done)
        return;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeout);
    loop.exec();
}
} // namespace detail

template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto runner = detail::captureVoid(std::move(task), error, done, loop);
        detail::spin(done, loop, timeout);
        if (!done)
            throw TaskTimedOut();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> value;
        auto runner = detail::capture(std::move(task), value, error, done, loop);
        detail::spin(done, loop, timeout);
        if (!done)
            throw TaskTimedOut();
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
}

// The failure of a task that must fail; a task that succeeds instead fails the test.
template <typename Error, typename T>
Error thrown(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const Error &error) {
        return error;
    }
    throw std::logic_error("the task did not fail as expected");
}

// Processes events until the condition holds or the time runs out; returns the condition.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeout.count())
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace kiveta::testing
