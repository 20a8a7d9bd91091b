/*
 * Answers questions about one message by looking its key up in the layout each time, so no
 * position is stored that could go stale. Once the key or the view is gone, index() gives -1 and
 * the name, rectangle and state fall back to empty or invalid.
 */
#include "app/ui/chat/message_list/accessible_message_row.h"

#include "app/ui/chat/message_list/message_list_view.h"
#include "app/ui/chat/message_list/message_row_provider.h"

namespace kiveta {

AccessibleMessageRow::AccessibleMessageRow(MessageListView *view, QString key)
    : m_view(view)
    , m_key(std::move(key))
{}

int AccessibleMessageRow::index() const
{
    return m_view ? m_view->layout().indexOfKey(m_key) : -1;
}

bool AccessibleMessageRow::isValid() const
{
    return index() >= 0;
}

QWindow *AccessibleMessageRow::window() const
{
    return m_view && m_view->window() ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface *AccessibleMessageRow::parent() const
{
    return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
}

QString AccessibleMessageRow::text(QAccessible::Text t) const
{
    const int row = index();
    if (row < 0 || t != QAccessible::Name)
        return {};
    // An index of 0 or more also means that m_view is not null.
    return m_view->provider()->accessibleName(row);
}

QRect AccessibleMessageRow::rect() const
{
    const int row = index();
    if (row < 0)
        return {};
    // The layout gives a rectangle for rows out of view too, so it is cut to the viewport: a row
    // half scrolled off reports just its visible half, and one fully outside an empty rectangle,
    // which state() reads as offscreen.
    const QRect local = m_view->layout().rowRect(row).intersected(m_view->viewport()->rect());
    if (local.isEmpty())
        return {};
    return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State AccessibleMessageRow::state() const
{
    QAccessible::State state;
    const int row = index();
    if (row < 0) {
        state.invalid = true;
        return state;
    }
    state.offscreen = rect().isEmpty();
    state.invisible = !m_view->isVisible();
    return state;
}

} // namespace kiveta
