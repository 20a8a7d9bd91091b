/*
 * Holds the names shown on screen and passes loads and changes to the store; each result goes
 * through update, which emits changed only on a difference. An alias is applied to the stored
 * names inside the store's change, not to the shown copy.
 */
#include "app/chats/contacts/contact_names_controller.h"

#include <QDateTime>
#include <QPointer>

namespace kiveta {

ContactNamesController::ContactNamesController(ContactNamesStore store, Clock clock,
                                               QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{}

void ContactNamesController::update(ContactNames names)
{
    if (names == m_names)
        return;
    m_names = std::move(names);
    emit changed();
}

QCoro::Task<void> ContactNamesController::reload()
{
    // The controller may be destroyed while the store is awaited; the pointer is then null and the
    // result is dropped.
    const QPointer<ContactNamesController> self(this);
    ContactNames loaded = co_await m_store.load();
    if (self)
        update(std::move(loaded));
}

QCoro::Task<void> ContactNamesController::setAlias(QString userId, QString name)
{
    const QPointer<ContactNamesController> self(this);
    // Taken before the wait, so the stamp is the moment of the call, not of the write.
    const qint64 now = m_clock();
    ContactNamesStore::Change set = [userId, name, now](const ContactNames &stored) {
        return stored.withName(userId, name, now);
    };
    ContactNames saved = co_await m_store.change(std::move(set));
    if (self)
        update(std::move(saved));
}

} // namespace kiveta
