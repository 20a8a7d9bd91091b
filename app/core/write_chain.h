#pragma once
// Runs asynchronous jobs strictly one after another in call order. A failing job does not stop
// the ones after it; its caller still sees the failure.

#include "app/core/keyed_chain.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace kiveta {

class WriteChain
{
public:
    using Job = std::function<QCoro::Task<void>()>;

    QCoro::Task<void> run(Job job) { return m_chain.run<void>(kOnlyKey, std::move(job)); }
    // Completes once every job queued so far has finished.
    QCoro::Task<void> drained() { return m_chain.drained(kOnlyKey); }
    bool idle() const { return m_chain.idle(kOnlyKey); }

private:
    static constexpr int kOnlyKey = 0;
    KeyedChain<int> m_chain;
};

} // namespace kiveta
