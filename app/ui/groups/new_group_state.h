#pragma once
// The new-group screen's state: the name, the people chosen in order (each once), an optional
// avatar, and creating the group with them. The dialogs come from the screen; after each await
// an action goes on only while the state (the screen) still exists.

#include "app/chats/user_record.h"
#include "app/core/app_enums.h"
#include "app/crypto/group_engine.h"
#include "app/ui/widgets/avatar/avatar_cache.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace kiveta {

struct NewGroupDialogs
{
    // The find-person screen as a picker; none when closed without a choice.
    std::function<QCoro::Task<std::optional<UserRecord>>()> pickPerson;
    // "Убрать" is offered only when an avatar is chosen.
    std::function<QCoro::Task<std::optional<AvatarAction>>(bool hasAvatar)> pickAvatarAction;
    // Picked, cropped and shrunk; none when given up or refused (the picker tells the user).
    std::function<QCoro::Task<std::optional<QByteArray>>()> pickAvatarImage;
};

class NewGroupState : public QObject
{
    Q_OBJECT
public:
    // The engine, the APIs' client and the cache must outlive the state's actions.
    NewGroupState(GroupEngine &engine, GroupsApi groupsApi, AvatarCache *avatars,
                  NewGroupDialogs dialogs, QObject *parent = nullptr);

    const QString &name() const { return m_name; }
    void setName(QString name);
    const QList<UserRecord> &people() const { return m_people; }
    const std::optional<QByteArray> &avatar() const { return m_avatar; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &errorText() const { return m_errorText; }

    // Nothing without a name (after trimming) or people, or while busy. On success the screen
    // closes with true; an avatar the server refuses leaves the group without one.
    QCoro::Task<void> create();
    QCoro::Task<void> addPeople();
    QCoro::Task<void> chooseAvatar();

signals:
    void changed();
    void closed(bool created);

private:
    GroupEngine &m_engine;
    GroupsApi m_groupsApi;
    AvatarCache *m_avatars;
    NewGroupDialogs m_dialogs;
    QString m_name;
    QList<UserRecord> m_people;
    std::optional<QByteArray> m_avatar;
    bool m_busy = false;
    std::optional<QString> m_errorText;
};

} // namespace kiveta
