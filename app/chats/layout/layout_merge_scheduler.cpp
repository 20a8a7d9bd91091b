/*
 * The shared edit notifier restarts a single-shot timer whose expiry calls `merge`, while an
 * announced version calls `merge` at once and leaves a wait under way running, so one change can
 * lead to two calls.
 */
#include "app/chats/layout/layout_merge_scheduler.h"

#include "app/chats/islands/layout_edited_notifier.h"

namespace kiveta {

LayoutMergeScheduler::LayoutMergeScheduler(LayoutSyncEngine engine, std::function<void()> merge,
                                           QObject *parent)
    : QObject(parent)
    , m_engine(std::move(engine))
    , m_merge(std::move(merge))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kEditDelay);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_merge(); });
    connect(&layoutEditedNotifier(), &LayoutEditedNotifier::edited, this,
            [this] { m_timer.start(); });
}

void LayoutMergeScheduler::layoutChanged(qint64 version)
{
    // The version this device stored itself is agreed already.
    if (m_engine.isNewVersion(version))
        m_merge();
}

} // namespace kiveta
