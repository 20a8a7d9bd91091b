#pragma once
// The REST calls under "/groups": group records and the list with its entity-tag cache, commits,
// invites, creation and resettling, the name and the avatar. Holds only the authorised client.

#include "app/server/api_failure.h"
#include "app/crypto/api_records.h"
#include "app/crypto/group_record.h"
#include "app/server/api_client.h"

#include <QPair>
#include <QStringList>

#include <optional>

namespace kiveta {

// One commit as the group engine sends it.
struct CommitPlan
{
    QStringList addedDeviceIds;
    QByteArray commit;
    // The epoch the group enters with the commit.
    qint64 epoch = 0;
    QStringList removedDeviceIds;
    WelcomeMap welcomes;
};

struct NewGroup
{
    bool isDirect = false;
    bool isSolo = false;
    std::optional<QString> name;
    QByteArray mlsGroupId;
    qint64 epoch = 0;
    QByteArray commit;
    WelcomeMap welcomes;
};

using QueryItems = QList<QPair<QString, QString>>;

class GroupsApi
{
public:
    explicit GroupsApi(ApiClient &client)
        : m_client(client)
    {}

    QCoro::Task<GroupRecord> getGroup(QString groupId);
    // GET "/groups" with If-None-Match; a 304 answers with a copy of the cached list.
    QCoro::Task<QList<GroupRecord>> listGroups();
    // Forgets the cached list and its tag (sign-out).
    static void clearListCache(ApiClient &client);

    template<typename T>
    QCoro::Task<QList<T>> getJsonList(QString path, std::function<T(const nlohmann::json &)> reader,
                                      QueryItems query = {})
    {
        HttpRequest request = jsonRequest("GET", withQuery(path, query));
        co_return co_await requestList<T>(m_client.sendAuthorised(std::move(request)),
                                                     std::move(reader));
    }

    // The JSON body of the reply; an absent body throws "Пустой ответ сервера", HTTP failures pass
    // unchanged.
    static QCoro::Task<nlohmann::json> requestBody(QCoro::Task<HttpReply> request);

    // A 409 naming "existingGroupId" becomes DirectChatExists.
    QCoro::Task<GroupRecord> createGroup(NewGroup group);
    // The server's epoch for the commit; a 409 naming "currentEpoch" becomes EpochTaken.
    QCoro::Task<qint64> postCommit(QString groupId, CommitPlan plan);
    QCoro::Task<QList<GroupCommit>> fetchCommitsSince(QString groupId, qint64 epoch);
    QCoro::Task<GroupRecord> resettleGroup(QString groupId, QByteArray commit, qint64 epoch,
                                           QByteArray mlsGroupId);
    QCoro::Task<GroupRecord> rename(QString groupId, QString name);
    // JPEG bytes.
    QCoro::Task<GroupRecord> uploadAvatar(QString groupId, QByteArray jpeg);
    QCoro::Task<GroupRecord> deleteAvatar(QString groupId);
    QCoro::Task<QList<GroupInvite>> listInvites();
    QCoro::Task<void> ackInvite(QString inviteId);
    // The account's devices leave the group's members.
    QCoro::Task<void> leaveGroup(QString groupId);

private:
    static QString withQuery(const QString &path, const QueryItems &query);
    // `directConflict`: a 409 naming "existingGroupId" is DirectChatExists.
    QCoro::Task<GroupRecord> sendForGroup(HttpRequest request, bool directConflict);

    ApiClient &m_client;
};

// Appends the welcome keys: one shared "welcome" with "welcomeFor" when all are equal, else a
// "welcomes" list; nothing for an empty map.
void packWelcomes(nlohmann::ordered_json &body, const WelcomeMap &welcomes);

// The value under `key` of a 409 reply's JSON object, else none.
std::optional<nlohmann::json> conflictDetail(const HttpFailure &failure, const char *key);

} // namespace kiveta
