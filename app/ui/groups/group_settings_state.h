#pragma once
// The group settings screen's actions on one group: renaming it, viewing, setting and removing
// its avatar, adding and removing people, and giving a member a local name. The dialogs come
// from the screen, so the actions run and are tested without painting. After each await an
// action goes on only while the state (the screen) still exists.

#include "app/chats/contacts/contact_names_controller.h"
#include "app/chats/user_record.h"
#include "app/core/app_enums.h"
#include "app/crypto/group_engine.h"
#include "app/ui/widgets/avatar/avatar_cache.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace kiveta {

struct GroupSettingsDialogs
{
    // The name dialog prefilled with the current name; none when dismissed.
    std::function<QCoro::Task<std::optional<QString>>(QString current)> askGroupName;
    // "Посмотреть" and "Убрать" are offered only when the group has an avatar.
    std::function<QCoro::Task<std::optional<AvatarAction>>(bool hasAvatar)> pickAvatarAction;
    // Picked, cropped and shrunk; none when given up or refused (the picker tells the user).
    std::function<QCoro::Task<std::optional<QByteArray>>()> pickAvatarImage;
    std::function<void(QString title, QByteArray bytes)> showAvatar;
    // A question with "Отмена" and the confirming button; true when confirmed.
    std::function<QCoro::Task<bool>(QString title, QString text)> confirmRemoval;
    std::function<QCoro::Task<std::optional<UserRecord>>()> pickPerson;
    // The identity fingerprint dialog: the key, where it comes from and the person's name.
    std::function<void(std::optional<QByteArray> key, FingerprintSource source, QString name)>
        showFingerprint;
    // The alias dialog with the current alias and the person's display name.
    std::function<QCoro::Task<std::optional<QString>>(std::optional<QString> alias,
                                                      QString displayName)>
        askAlias;
};

class GroupSettingsState : public QObject
{
    Q_OBJECT
public:
    // The identity key the account accepted for a person, none when it accepted none.
    using IdentityKeyOf = std::function<std::optional<QByteArray>(const QString &userId)>;

    // The engine, the APIs' client, the cache and the names must outlive the state's actions.
    GroupSettingsState(GroupRecord group, GroupEngine &engine, GroupsApi groupsApi,
                       AvatarCache *avatars, ContactNamesController *names,
                       IdentityKeyOf identityKeyOf, GroupSettingsDialogs dialogs,
                       QObject *parent = nullptr);

    const GroupRecord &group() const { return m_group; }
    const QList<MemberRecord> &members() const { return m_members; }
    bool busy() const { return m_busy; }
    bool avatarUploading() const { return m_avatarUploading; }
    // The group to hand back when the screen closes; none until something changed.
    const std::optional<GroupRecord> &changedGroup() const { return m_changedGroup; }
    const std::optional<QString> &errorText() const { return m_errorText; }

    QCoro::Task<void> rename();
    QCoro::Task<void> changeAvatar();
    // All devices of the member's person, in one commit, once the user confirms.
    QCoro::Task<void> removeMember(MemberRecord member);
    QCoro::Task<void> addMembers();
    QCoro::Task<void> editMemberName(MemberRecord member);
    // The key this account accepted for the person, else the one the server lists.
    void showMemberCard(const MemberRecord &member) const;

    using GroupChange = std::function<QCoro::Task<GroupRecord>()>;
    // The changed group becomes the current one; a refusal becomes the error text and gives
    // none; other failures pass on.
    QCoro::Task<std::optional<GroupRecord>> runGroupChange(GroupChange change);
    using MemberChange = std::function<QCoro::Task<void>()>;
    // Runs the change, then fetches the group for its members; every failure becomes the error
    // text (a person already in the group refreshes the members too).
    QCoro::Task<void> runMemberChange(MemberChange change);

signals:
    void changed();

private:
    void setBusy(bool busy);
    QString shownName(const MemberRecord &member) const;
    QCoro::Task<void> viewAvatar();
    QCoro::Task<void> uploadPickedAvatar();

    GroupRecord m_group;
    QList<MemberRecord> m_members;
    GroupEngine &m_engine;
    GroupsApi m_groupsApi;
    AvatarCache *m_avatars;
    ContactNamesController *m_names;
    IdentityKeyOf m_identityKeyOf;
    GroupSettingsDialogs m_dialogs;
    bool m_busy = false;
    bool m_avatarUploading = false;
    std::optional<GroupRecord> m_changedGroup;
    std::optional<QString> m_errorText;
};

} // namespace kiveta
