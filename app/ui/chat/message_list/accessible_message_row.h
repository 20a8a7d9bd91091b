#pragma once

#include <QAccessibleInterface>
#include <QPointer>

namespace kiveta {

class MessageListView;

// One row of the message list for screen readers, found again by its key on every question,
// since rows move as others arrive or load.
class AccessibleMessageRow : public QAccessibleInterface
{
public:
    AccessibleMessageRow(MessageListView *view, QString key);

    QString key() const { return m_key; }

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;

private:
    int index() const;

    QPointer<MessageListView> m_view;
    QString m_key;
};

} // namespace kiveta
