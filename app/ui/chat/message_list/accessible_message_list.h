#pragma once

#include <QAccessibleWidget>
#include <QHash>

namespace kiveta {

class MessageListView;

// The message list as screen readers see it: a list whose children are the rows on screen,
// each named by the row provider. A row keeps its interface while its key lives, so a reader
// holding it across a scroll still reads the same message.
class AccessibleMessageList : public QAccessibleWidget
{
public:
    explicit AccessibleMessageList(MessageListView *view);
    ~AccessibleMessageList() override;

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

private:
    MessageListView *view() const;
    QAccessibleInterface *rowInterface(const QString &key) const;

    mutable QHash<QString, QAccessible::Id> m_rows;
};

} // namespace kiveta
