#pragma once
// One running task whose result several callers await (a task itself has a single awaiter).

#include "app/core/write_chain.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace kiveta {

template <typename T>
class SharedResult
{
public:
    static std::shared_ptr<SharedResult> start(QCoro::Task<T> task)
    {
        auto shared = std::shared_ptr<SharedResult>(new SharedResult);
        drive(shared, std::move(task));
        return shared;
    }

    bool done() const { return m_gate.isDone(); }

    // Callers hold the shared pointer while they wait.
    QCoro::Task<T> wait()
    {
        co_await m_gate.wait();
        if (m_error)
            std::rethrow_exception(m_error);
        co_return T(*m_value);
    }

private:
    SharedResult() = default;

    static QCoro::Task<void> drive(std::shared_ptr<SharedResult> self, QCoro::Task<T> task)
    {
        try {
            self->m_value.emplace(co_await std::move(task));
        } catch (...) {
            self->m_error = std::current_exception();
        }
        self->m_gate.finish();
    }

    ChainLink m_gate;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

} // namespace kiveta
