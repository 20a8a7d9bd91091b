/*
 * Prints one line and quits once the list has painted rows and a frame has then been drawn.
 */
#include "app/shell/chat_list_paint_marker.h"

#include "engine/engine_view.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>

namespace kiveta {

namespace {

class ChatListPaintMarker : public QObject
{
public:
    // The list is the parent and deletes the marker, so the stored reference stays valid.
    ChatListPaintMarker(QAbstractItemView &list, engine::EngineView &view)
        : QObject(&list)
        , m_list(list)
    {
        // An item view paints its rows on the viewport, which is where the paint events arrive.
        list.viewport()->installEventFilter(this);
        connect(&view, &engine::EngineView::frameDrawn, this, &ChatListPaintMarker::frameDrawn);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_list.model() && m_list.model()->rowCount() > 0)
            m_rowsPainted = true;
        return false;
    }

private:
    void frameDrawn()
    {
        // Further frames may be drawn before the program quits; the flag keeps the line single.
        if (!m_rowsPainted || m_said)
            return;
        m_said = true;
        std::fputs("chat-list-painted\n", stdout);
        std::fflush(stdout);
        // Quits from the event loop, after the current frame's handlers have returned.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

    QAbstractItemView &m_list;
    bool m_rowsPainted = false;
    bool m_said = false;
};

} // namespace

void markChatListPaint(QAbstractItemView &list, engine::EngineView &view)
{
    if (qEnvironmentVariableIsSet("KIVETA_BENCH_CHAT_LIST"))
        new ChatListPaintMarker(list, view);
}

} // namespace kiveta
