/*
 * Runs jobs in call order by having each one wait for the link of the one before it.
 */
#include "app/core/write_chain.h"

#include <QCoro/QCoroSignal>

namespace kiveta {

void ChainLink::finish()
{
    m_done = true;
    emit finished();
}

QCoro::Task<void> ChainLink::wait()
{
    if (!m_done)
        co_await qCoro(this, &ChainLink::finished);
}

QCoro::Task<void> WriteChain::run(Job job)
{
    auto previous = m_tail;
    auto link = std::make_shared<ChainLink>();
    // Replaced before the first await, or two calls could wait for the same link and overlap.
    m_tail = link;
    if (previous)
        co_await previous->wait();
    std::exception_ptr failure;
    try {
        co_await job();
    } catch (...) {
        failure = std::current_exception();
    }
    // Finished after a failure too; otherwise later jobs would wait forever.
    link->finish();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> WriteChain::drained()
{
    while (!idle()) {
        auto tail = m_tail;
        co_await tail->wait();
    }
}

} // namespace kiveta
