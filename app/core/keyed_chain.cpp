/*
 * Sets the flag before signalling, so a coroutine that waits late returns without suspending.
 */
#include "app/core/keyed_chain.h"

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

} // namespace kiveta
