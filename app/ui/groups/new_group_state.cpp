/*
 * Holds the draft of a group and turns it into a real one: the engine creates the group, and a
 * chosen avatar is uploaded afterwards as a second request. Each accepted edit ends in changed(),
 * after which a listener can read the new values through the getters. A failed creation leaves the
 * draft as it was, with the error text set, so create() can be called again.
 */
#include "app/ui/groups/new_group_state.h"

#include <QPointer>

namespace kiveta {

NewGroupState::NewGroupState(GroupEngine &engine, GroupsApi groupsApi, AvatarCache *avatars,
                             NewGroupDialogs dialogs, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_groupsApi(groupsApi)
    , m_avatars(avatars)
    , m_dialogs(std::move(dialogs))
{}

void NewGroupState::setName(QString name)
{
    m_name = std::move(name);
    emit changed();
}

QCoro::Task<void> NewGroupState::create()
{
    const QString name = m_name.trimmed();
    if (name.isEmpty() || m_people.isEmpty() || m_busy)
        co_return;
    const QPointer<NewGroupState> self(this);
    // Set before the first await, so a second create() started during the request returns at the
    // check above.
    m_busy = true;
    m_errorText.reset();
    emit changed();
    QStringList userIds;
    for (const UserRecord &person : m_people)
        userIds.append(person.id);
    // The dialogs stay usable during the request, so a new choice may replace m_avatar meanwhile.
    // The copy makes the upload and the cache get the same image.
    const std::optional<QByteArray> avatar = m_avatar;
    std::optional<QString> error;
    bool created = false;
    try {
        const GroupRecord group = co_await m_engine.createGroupChat(name, userIds);
        created = true;
        if (avatar) {
            std::optional<GroupRecord> withAvatar;
            try {
                withAvatar = co_await m_groupsApi.uploadAvatar(group.id, *avatar);
            } catch (const ApiException &) {
                // The group stays without an avatar; it can be set in its settings.
            }
            // The cache entry is stored under the address from the server's reply; without a reply
            // or an address there is no key for it.
            if (self && withAvatar && withAvatar->avatarUrl && m_avatars) {
                const QString address = *withAvatar->avatarUrl;
                co_await m_avatars->put(address, *avatar);
            }
        }
    } catch (const ApiException &refused) {
        error = refused.message;
    } catch (...) {
        error = failureText(std::current_exception());
    }
    // The outcome waits in locals until here, because m_errorText and m_busy belong to a state
    // that may be gone.
    if (!self)
        co_return;
    m_errorText = error;
    m_busy = false;
    emit changed();
    if (created && !error)
        emit closed(true);
}

QCoro::Task<void> NewGroupState::addPeople()
{
    const QPointer<NewGroupState> self(this);
    const std::optional<UserRecord> person = co_await m_dialogs.pickPerson();
    if (!self || !person)
        co_return;
    // Checked after the picker has closed, by id: with A and B chosen, picking A again leaves A, B
    // and emits nothing.
    for (const UserRecord &chosen : m_people) {
        if (chosen.id == person->id)
            co_return;
    }
    m_people.append(*person);
    emit changed();
}

QCoro::Task<void> NewGroupState::chooseAvatar()
{
    const QPointer<NewGroupState> self(this);
    const std::optional<AvatarAction> choice =
        co_await m_dialogs.pickAvatarAction(m_avatar.has_value());
    if (!self || !choice)
        co_return;
    if (*choice == AvatarAction::remove) {
        m_avatar.reset();
        emit changed();
        co_return;
    }
    // An action other than remove and gallery leaves the avatar unchanged.
    if (*choice != AvatarAction::gallery)
        co_return;
    // A second dialog means a second wait, so self is tested again; giving up here keeps the
    // earlier avatar.
    const std::optional<QByteArray> bytes = co_await m_dialogs.pickAvatarImage();
    if (!self || !bytes)
        co_return;
    m_avatar = bytes;
    emit changed();
}

} // namespace kiveta
