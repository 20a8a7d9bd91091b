#pragma once
// When the home state starts a layout merge on its own: 400 ms after the last local edit of the
// layout (each edit starts the wait again, so a burst of edits merges once), and when another
// device announces a layout version this device has not agreed on. Destroying the scheduler
// stops both and cancels a wait under way.

#include "app/chats/layout/layout_sync_engine.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace kiveta {

class LayoutMergeScheduler : public QObject
{
public:
    static constexpr std::chrono::milliseconds kEditDelay{400};

    // `merge` starts the home state's merge step.
    LayoutMergeScheduler(LayoutSyncEngine engine, std::function<void()> merge,
                         QObject *parent = nullptr);

    // The realtime "layout:changed" event with the version the server now holds.
    void layoutChanged(qint64 version);
    bool waiting() const { return m_timer.isActive(); }

private:
    LayoutSyncEngine m_engine;
    std::function<void()> m_merge;
    QTimer m_timer;
};

} // namespace kiveta
