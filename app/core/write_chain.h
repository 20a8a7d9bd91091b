#pragma once
// Runs asynchronous jobs strictly one after another in call order. A failing job does not stop
// the ones after it; its caller still sees the failure.

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

namespace kiveta {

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

class WriteChain
{
public:
    using Job = std::function<QCoro::Task<void>()>;

    QCoro::Task<void> run(Job job);
    // Completes once every job queued so far has finished.
    QCoro::Task<void> drained();
    bool idle() const { return !m_tail || m_tail->isDone(); }

private:
    std::shared_ptr<ChainLink> m_tail;
};

} // namespace kiveta
