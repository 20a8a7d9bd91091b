/*
 * Presents the message list to assistive tools as the rows now on screen plus the jump button
 * while it shows. Child numbers are positions among the visible rows, not row numbers of the whole
 * list, so they shift as the list scrolls. Lookups by number and by screen point both turn a
 * layout row into its key and go through rowInterface, which hands back the interface already made
 * for that key or registers a new one. The list holds only the ids and deletes those interfaces
 * itself.
 */
#include "app/ui/chat/message_list/accessible_message_list.h"

#include "app/ui/chat/message_list/accessible_message_row.h"
#include "app/ui/chat/message_list/jump_to_latest_button.h"
#include "app/ui/chat/message_list/message_list_view.h"

namespace kiveta {

AccessibleMessageList::AccessibleMessageList(MessageListView *view)
    : QAccessibleWidget(view, QAccessible::List)
{}

AccessibleMessageList::~AccessibleMessageList()
{
    // Registered interfaces live in Qt's accessibility cache, so they would outlive the list if
    // they were not deleted by id here.
    for (QAccessible::Id id : std::as_const(m_rows))
        QAccessible::deleteAccessibleInterface(id);
}

MessageListView *AccessibleMessageList::view() const
{
    return static_cast<MessageListView *>(widget());
}

// An empty list reads the text that stands in for its rows.
QString AccessibleMessageList::text(QAccessible::Text t) const
{
    if (t == QAccessible::Description && view()->layout().rowCount() == 0)
        return view()->emptyText();
    return QAccessibleWidget::text(t);
}

// Rows on screen first, then the jump button when it shows, so a reader can reach it in order.
int AccessibleMessageList::childCount() const
{
    return int(view()->layout().visibleRows().size()) +
           (view()->jumpToLatestButton()->isVisible() ? 1 : 0);
}

QAccessibleInterface *AccessibleMessageList::rowInterface(const QString &key) const
{
    if (const auto found = m_rows.constFind(key); found != m_rows.cend()) {
        // An id whose interface is already deleted gives null here; the code then goes on to make
        // a new row, and the insert below replaces the stale id.
        if (QAccessibleInterface *row = QAccessible::accessibleInterface(*found))
            return row;
    }
    // Rows that went away are dropped once the cache outgrows the rows the list has.
    for (auto it = m_rows.begin();
         m_rows.size() > view()->layout().rowCount() && it != m_rows.end();) {
        // The sweep stops as soon as the sizes match: with 10 rows and 11 cached ids it drops one
        // vanished key and may leave others for a later call.
        if (view()->layout().indexOfKey(it.key()) < 0) {
            QAccessible::deleteAccessibleInterface(it.value());
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    auto *row = new AccessibleMessageRow(view(), key);
    m_rows.insert(key, QAccessible::registerAccessibleInterface(row));
    return row;
}

QAccessibleInterface *AccessibleMessageList::child(int index) const
{
    const QList<MessageListLayout::Row> rows = view()->layout().visibleRows();
    if (index >= 0 && index < rows.size())
        return rowInterface(view()->layout().keyAt(rows[index].index));
    if (index == rows.size() && view()->jumpToLatestButton()->isVisible())
        return QAccessible::queryAccessibleInterface(view()->jumpToLatestButton());
    return nullptr;
}

int AccessibleMessageList::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    // The button comes after the rows, so its index is the last one, and it has none while hidden.
    if (child->object() == view()->jumpToLatestButton())
        return view()->jumpToLatestButton()->isVisible() ? childCount() - 1 : -1;
    const auto *row = dynamic_cast<const AccessibleMessageRow *>(child);
    if (!row)
        return -1;
    const QList<MessageListLayout::Row> rows = view()->layout().visibleRows();
    const int index = view()->layout().indexOfKey(row->key());
    // A key that is gone gives index -1, which no visible row has, so it ends in -1 just like a
    // row scrolled out of view.
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].index == index)
            return i;
    return -1;
}

QAccessibleInterface *AccessibleMessageList::childAt(int x, int y) const
{
    const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
    JumpToLatestButton *button = view()->jumpToLatestButton();
    // The button lies over the rows, so it is tested first. Its geometry is compared in the view's
    // coordinates, while row rectangles are in the viewport's.
    if (button->isVisible() && button->geometry().contains(view()->mapFromGlobal(QPoint(x, y))))
        return QAccessible::queryAccessibleInterface(button);
    for (const MessageListLayout::Row &row : view()->layout().visibleRows())
        if (row.rect.contains(local))
            return rowInterface(view()->layout().keyAt(row.index));
    return nullptr;
}

} // namespace kiveta
