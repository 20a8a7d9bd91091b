#pragma once
// Small coroutine helpers used across the application.

#include <QCoro/QCoroTask>

#include <exception>
#include <vector>

namespace kiveta {

// Awaits every task (they already run: tasks start eagerly) and then passes on the first
// failure, so no task is abandoned half-way because another one failed.
inline QCoro::Task<void> whenAll(std::vector<QCoro::Task<void>> tasks)
{
    std::exception_ptr first;
    for (auto &task : tasks) {
        try {
            co_await std::move(task);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

} // namespace kiveta
