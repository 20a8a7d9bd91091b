#pragma once
// The account's current contact names for the screens: reloaded from the store, replaced after
// a layout merge, and changed by setting an alias; listeners hear of every change.

#include "app/chats/contacts/contact_names_store.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

namespace kiveta {

class ContactNamesController : public QObject
{
    Q_OBJECT
public:
    // Milliseconds since the Unix epoch.
    using Clock = std::function<qint64()>;

    explicit ContactNamesController(ContactNamesStore store, Clock clock = {},
                                    QObject *parent = nullptr);

    const ContactNames &names() const { return m_names; }
    std::optional<QString> aliasOf(const QString &userId) const { return m_names.aliasOf(userId); }

    // Tells the listeners only when the names differ from the current ones.
    void update(ContactNames names);
    QCoro::Task<void> reload();
    // Stamped now; an empty name removes the alias (and still wins merges by its time). Applied
    // to the stored names, so a change another holder made meanwhile is kept. Store failures,
    // StoredValueUnreadable among them, reach the caller and change nothing shown.
    QCoro::Task<void> setAlias(QString userId, QString name);

signals:
    void changed();

private:
    ContactNamesStore m_store;
    Clock m_clock;
    ContactNames m_names;
};

} // namespace kiveta
