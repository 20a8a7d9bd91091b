#pragma once
// Runs an asynchronous action over a list with a fixed number of workers sharing one position,
// so at most that many actions are in flight. A failing item does not stop the others; the first
// failure is passed on once every item has been tried.

#include "app/core/task_helpers.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace kiveta {

inline constexpr int kConcurrentWorkers = 4;

template<typename T>
QCoro::Task<void> forEachConcurrently(QList<T> items, std::function<QCoro::Task<void>(T)> action,
                                      int workers = kConcurrentWorkers)
{
    struct Shared
    {
        QList<T> items;
        std::function<QCoro::Task<void>(T)> action;
        qsizetype next = 0;
        std::exception_ptr firstFailure;
    };
    auto shared = std::make_shared<Shared>(Shared{std::move(items), std::move(action), 0, {}});
    auto worker = [](std::shared_ptr<Shared> state) -> QCoro::Task<void> {
        while (state->next < state->items.size()) {
            T item = state->items[state->next++];
            try {
                co_await state->action(std::move(item));
            } catch (...) {
                if (!state->firstFailure)
                    state->firstFailure = std::current_exception();
            }
        }
    };
    std::vector<QCoro::Task<void>> running;
    for (int index = 0; index < workers; ++index)
        running.push_back(worker(shared));
    co_await whenAll(std::move(running));
    if (shared->firstFailure)
        std::rethrow_exception(shared->firstFailure);
}

} // namespace kiveta
