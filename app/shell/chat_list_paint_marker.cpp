#include "app/shell/chat_list_paint_marker.h"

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
    explicit ChatListPaintMarker(QAbstractItemView &list)
        : QObject(&list)
        , m_list(list)
    {
        list.viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_marked || !m_list.model() ||
            m_list.model()->rowCount() == 0)
            return false;
        m_marked = true;
        // Said once this paint has ended.
        QTimer::singleShot(0, qApp, [] {
            std::fputs("chat-list-painted\n", stdout);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        return false;
    }

private:
    QAbstractItemView &m_list;
    bool m_marked = false;
};

} // namespace

void markChatListPaint(QAbstractItemView &list)
{
    if (qEnvironmentVariableIsSet("KIVETA_BENCH_CHAT_LIST"))
        new ChatListPaintMarker(list);
}

} // namespace kiveta
