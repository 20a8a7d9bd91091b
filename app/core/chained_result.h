#pragma once
// An operation run as one job of a write chain, its result (or failure) handed to the caller;
// the chain itself only learns that the job has finished.

#include "app/core/write_chain.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

template <typename T>
QCoro::Task<T> runChained(WriteChain &chain, std::function<QCoro::Task<T>()> operation)
{
    auto result = std::make_shared<std::optional<T>>();
    WriteChain::Job job = [operation = std::move(operation), result]() -> QCoro::Task<void> {
        result->emplace(co_await operation());
    };
    co_await chain.run(std::move(job));
    T value = std::move(**result);
    co_return value;
}

} // namespace kiveta
