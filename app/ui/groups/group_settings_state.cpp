/*
 * Runs the group settings actions as coroutines: most ask a dialog, pack the server or engine call
 * into a closure and hand it to one of two runners. runGroupChange takes over the group that the
 * call returns, while runMemberChange fetches the group afterwards, because its changes return
 * nothing. Both runners switch busy on and off, keep the error text and emit changed, after which
 * the getters give the new values. The coroutines hold a QPointer to the state, since it can be
 * destroyed while they wait.
 */
#include "app/ui/groups/group_settings_state.h"

#include "app/chats/group_queries.h"

#include <QPointer>

namespace kiveta {

// m_members copies from m_group because the parameter has been moved from by then. This relies on
// m_group being declared before m_members.
GroupSettingsState::GroupSettingsState(GroupRecord group, GroupEngine &engine,
                                       GroupsApi groupsApi, AvatarCache *avatars,
                                       ContactNamesController *names,
                                       IdentityKeyOf identityKeyOf, GroupSettingsDialogs dialogs,
                                       QObject *parent)
    : QObject(parent)
    , m_group(std::move(group))
    , m_members(m_group.members)
    , m_engine(engine)
    , m_groupsApi(groupsApi)
    , m_avatars(avatars)
    , m_names(names)
    , m_identityKeyOf(std::move(identityKeyOf))
    , m_dialogs(std::move(dialogs))
{}

// Without a names controller the lookup gives no alias, which leaves only the member record to
// take a name from.
QString GroupSettingsState::shownName(const MemberRecord &member) const
{
    ContactNamesController *names = m_names;
    const AliasOf aliasOf = [names](const QString &userId) {
        return names ? names->aliasOf(userId) : std::nullopt;
    };
    return shownNameOf(aliasOf, member);
}

// Starting clears the last error but finishing does not, so an error stored just before
// setBusy(false) is still there when changed is emitted.
void GroupSettingsState::setBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        m_errorText.reset();
    emit changed();
}

// The outcome is first collected in locals, so busy is cleared after success, refusal and any
// other failure alike, and only then is that other failure thrown on to the caller.
QCoro::Task<std::optional<GroupRecord>> GroupSettingsState::runGroupChange(GroupChange change)
{
    const QPointer<GroupSettingsState> self(this);
    setBusy(true);
    std::optional<GroupRecord> result;
    std::optional<QString> refusal;
    std::exception_ptr failure;
    try {
        result = co_await change();
    } catch (const ApiException &refused) {
        refusal = refused.message;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // After a refusal result is empty, so the group, its members and m_changedGroup keep their
        // values.
        if (result) {
            m_group = *result;
            m_members = result->members;
            m_changedGroup = result;
        }
        if (refusal)
            m_errorText = refusal;
        setBusy(false);
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<void> GroupSettingsState::runMemberChange(MemberChange change)
{
    const QPointer<GroupSettingsState> self(this);
    setBusy(true);
    std::optional<QString> error;
    bool alreadyMember = false;
    try {
        co_await change();
        const GroupRecord fetched = co_await m_groupsApi.getGroup(m_group.id);
        if (self) {
            m_members = fetched.members;
            m_changedGroup = fetched;
        }
    } catch (const AlreadyInGroup &already) {
        alreadyMember = true;
        error = already.text();
    } catch (const EpochRaceLost &) {
        error = QStringLiteral("Группа сейчас занята — попробуйте ещё раз");
    } catch (const ApiException &refused) {
        error = refused.message;
    } catch (...) {
        error = failureText(std::current_exception());
    }
    // A co_await is not allowed inside a catch block, so the handler only sets a flag and the
    // members are fetched here. The error text stays the one about the person already in the
    // group, and a failure of this fetch is rethrown once busy is cleared.
    std::exception_ptr refreshFailure;
    if (alreadyMember && self) {
        try {
            const GroupRecord fetched = co_await m_groupsApi.getGroup(m_group.id);
            if (self)
                m_members = fetched.members;
        } catch (...) {
            refreshFailure = std::current_exception();
        }
    }
    if (self) {
        m_errorText = error;
        m_busy = false;
        emit changed();
    }
    if (refreshFailure)
        std::rethrow_exception(refreshFailure);
}

QCoro::Task<void> GroupSettingsState::rename()
{
    const QPointer<GroupSettingsState> self(this);
    // A group without a name counts as having an empty one, both in the dialog and in the
    // comparison below.
    const QString current = m_group.name.value_or(QString());
    const std::optional<QString> name = co_await m_dialogs.askGroupName(current);
    if (!self || !name || name->trimmed().isEmpty() || *name == current)
        co_return;
    const QString groupId = m_group.id;
    GroupsApi api = m_groupsApi;
    const QString newName = *name;
    // The closure owns copies of all it needs, so it does not depend on the state while the
    // request runs. The runner keeps the closure in its own frame until the call is done.
    GroupChange renamed = [api, groupId, newName]() mutable { return api.rename(groupId, newName); };
    co_await runGroupChange(std::move(renamed));
}

QCoro::Task<void> GroupSettingsState::changeAvatar()
{
    const QPointer<GroupSettingsState> self(this);
    const std::optional<AvatarAction> choice =
        co_await m_dialogs.pickAvatarAction(m_group.avatarUrl.has_value());
    if (!self || !choice)
        co_return;
    // Plain branches: a co_await inside a switch is miscompiled by the GCC in use.
    if (*choice == AvatarAction::view) {
        co_await viewAvatar();
    } else if (*choice == AvatarAction::remove) {
        const QString groupId = m_group.id;
        GroupsApi api = m_groupsApi;
        GroupChange removed = [api, groupId]() mutable { return api.deleteAvatar(groupId); };
        co_await runGroupChange(std::move(removed));
    } else if (*choice == AvatarAction::gallery) {
        co_await uploadPickedAvatar();
    }
}

QCoro::Task<void> GroupSettingsState::viewAvatar()
{
    const QPointer<GroupSettingsState> self(this);
    const std::optional<QString> address = m_group.avatarUrl;
    if (!address || !m_avatars)
        co_return;
    // Cached bytes are shown without waiting. When neither the cache nor the fetch has any, no
    // dialog opens and no error is set.
    std::optional<QByteArray> bytes = m_avatars->cachedBytes(*address);
    if (!bytes)
        bytes = co_await m_avatars->bytesFor(*address);
    if (self && bytes)
        m_dialogs.showAvatar(m_group.name.value_or(QStringLiteral("Группа")), *bytes);
}

QCoro::Task<void> GroupSettingsState::uploadPickedAvatar()
{
    const QPointer<GroupSettingsState> self(this);
    const std::optional<QByteArray> bytes = co_await m_dialogs.pickAvatarImage();
    if (!self || !bytes)
        co_return;
    // This flag lasts longer than busy: runGroupChange clears busy when the upload ends, and the
    // flag stays on until the cache write below is done too.
    m_avatarUploading = true;
    emit changed();
    const QString groupId = m_group.id;
    GroupsApi api = m_groupsApi;
    const QByteArray jpeg = *bytes;
    std::exception_ptr failure;
    try {
        GroupChange upload = [api, groupId, jpeg]() mutable {
            return api.uploadAvatar(groupId, jpeg);
        };
        const std::optional<GroupRecord> group = co_await runGroupChange(std::move(upload));
        // A refused upload gives no group here, as its error text is already set, so only an
        // accepted picture is cached. It goes under the address the server just gave, where
        // viewAvatar looks for it.
        if (self && group && group->avatarUrl && m_avatars) {
            const QString address = *group->avatarUrl;
            co_await m_avatars->put(address, jpeg);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The flag is cleared before the failure is passed on, otherwise a failed upload would leave
    // the screen in its uploading state.
    if (self) {
        m_avatarUploading = false;
        emit changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> GroupSettingsState::removeMember(MemberRecord member)
{
    const QPointer<GroupSettingsState> self(this);
    const bool confirmed = co_await m_dialogs.confirmRemoval(
        QStringLiteral("Исключить ") + shownName(member) + QStringLiteral("?"),
        QStringLiteral("Написанное после исключения он не прочитает. Прочитанное раньше "
                       "останется у него — отобрать это нечем."));
    if (!self || !confirmed)
        co_return;
    // The member list has one record per device, so a person with two devices gives two records,
    // and both go into a single removeLeaves call. They are collected after the answer, from the
    // list as it is by then.
    QList<MemberRecord> devices;
    for (const MemberRecord &device : m_members) {
        if (device.userId == member.userId)
            devices.append(device);
    }
    GroupEngine *engine = &m_engine;
    const GroupRecord group = m_group;
    MemberChange removal = [engine, group, devices]() -> QCoro::Task<void> {
        co_await engine->removeLeaves(group, devices);
    };
    co_await runMemberChange(std::move(removal));
}

QCoro::Task<void> GroupSettingsState::addMembers()
{
    const QPointer<GroupSettingsState> self(this);
    const std::optional<UserRecord> person = co_await m_dialogs.pickPerson();
    if (!self || !person)
        co_return;
    GroupEngine *engine = &m_engine;
    const GroupRecord group = m_group;
    // The engine takes a list of people, and this dialog gives one person at a time.
    const QStringList userIds{person->id};
    MemberChange addition = [engine, group, userIds]() -> QCoro::Task<void> {
        co_await engine->addMembers(group, userIds);
    };
    co_await runMemberChange(std::move(addition));
}

QCoro::Task<void> GroupSettingsState::editMemberName(MemberRecord member)
{
    const QPointer<GroupSettingsState> self(this);
    // The names controller is optional: without it there is no alias to prefill.
    const std::optional<QString> alias = m_names ? m_names->aliasOf(member.userId) : std::nullopt;
    const std::optional<QString> name = co_await m_dialogs.askAlias(alias, member.displayName);
    if (!self || !name || !m_names)
        co_return;
    co_await m_names->setAlias(member.userId, *name);
}

void GroupSettingsState::showMemberCard(const MemberRecord &member) const
{
    // A pinned key wins even if the server lists a different one, and the source passed to the
    // dialog tells which of the two is shown.
    const std::optional<QByteArray> pinned =
        m_identityKeyOf ? m_identityKeyOf(member.userId) : std::nullopt;
    if (pinned)
        m_dialogs.showFingerprint(pinned, FingerprintSource::pinned, shownName(member));
    else
        m_dialogs.showFingerprint(member.identityPublicKey, FingerprintSource::server,
                                  shownName(member));
}

} // namespace kiveta
