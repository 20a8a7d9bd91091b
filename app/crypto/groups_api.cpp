/*
 * Builds the requests for group operations, sends them through the authorised client and turns
 * replies into records or typed exceptions. Calls that answer with a changed group share
 * sendForGroup, which also maps failures; postCommit does its own mapping because its reply
 * carries an epoch. The group list is kept with its entity tag in an object owned by the client,
 * so separate GroupsApi instances on one client share it.
 */
#include "app/crypto/groups_api.h"

#include "app/server/path_segment.h"

#include <QStringList>
#include <QUrl>

namespace kiveta {

namespace {
constexpr char kListCacheName[] = "kiveta-group-list-cache";

// Lives as a child of its client, so a new session's client starts without one.
class GroupListCache : public QObject
{
public:
    explicit GroupListCache(ApiClient &client)
        : QObject(&client)
    {
        // The name is the key by which listCacheOf finds this object among the client's children.
        setObjectName(QString::fromLatin1(kListCacheName));
    }
    // The list and the tag are replaced together: the tag is sent to ask whether exactly this list
    // is still current.
    QList<GroupRecord> groups;
    QByteArray entityTag;
};

// Returns null when nothing is cached. The search goes by name alone, as the cache class has no
// meta-object of its own, so the cast relies on no other direct child of the client bearing this
// name.
GroupListCache *listCacheOf(ApiClient &client)
{
    return static_cast<GroupListCache *>(client.findChild<QObject *>(
        QString::fromLatin1(kListCacheName), Qt::FindDirectChildrenOnly));
}

std::string base64(const QByteArray &bytes)
{
    return bytes.toBase64().toStdString();
}

nlohmann::ordered_json textList(const QStringList &texts)
{
    auto list = nlohmann::ordered_json::array();
    for (const QString &text : texts)
        list.push_back(text.toStdString());
    return list;
}

// Only the id goes through pathSegment. The tail is appended as it stands, so it must be a ready
// piece of path such as "/commits".
QString groupPath(const QString &groupId, const char *tail = "")
{
    return QStringLiteral("/groups/") + pathSegment(groupId) + QLatin1String(tail);
}
} // namespace

void packWelcomes(nlohmann::ordered_json &body, const WelcomeMap &welcomes)
{
    if (welcomes.isEmpty())
        return;
    const QByteArray &first = welcomes.first().second;
    // A single entry counts as shared. Devices A and B with equal bytes give one "welcome" and
    // "welcomeFor": [A, B]; if the bytes differ, each device gets its own object with "deviceId"
    // and "payload".
    const bool shared = std::all_of(welcomes.begin(), welcomes.end(),
                                    [&first](const auto &entry) { return entry.second == first; });
    if (shared) {
        body["welcome"] = base64(first);
        auto ids = nlohmann::ordered_json::array();
        for (const auto &[deviceId, welcome] : welcomes)
            ids.push_back(deviceId.toStdString());
        body["welcomeFor"] = std::move(ids);
        return;
    }
    auto list = nlohmann::ordered_json::array();
    for (const auto &[deviceId, welcome] : welcomes)
        list.push_back({{"deviceId", deviceId.toStdString()}, {"payload", base64(welcome)}});
    body["welcomes"] = std::move(list);
}

std::optional<nlohmann::json> conflictDetail(const HttpFailure &failure, const char *key)
{
    // A failure may carry no reply at all, so the pointer is tested before the status.
    if (!failure.reply || failure.reply->status != 409)
        return std::nullopt;
    const auto body = failure.reply->json();
    if (!body || !body->is_object() || !body->contains(key))
        return std::nullopt;
    return (*body)[key];
}

// Name and value are percent-encoded separately, so an "&" or "=" inside them cannot split the
// query. The pair since and 12 gives "?since=12".
QString GroupsApi::withQuery(const QString &path, const QueryItems &query)
{
    if (query.isEmpty())
        return path;
    QStringList items;
    for (const auto &[name, value] : query)
        items.append(QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' +
                                         QUrl::toPercentEncoding(value)));
    return path + QLatin1Char('?') + items.join(QLatin1Char('&'));
}

QCoro::Task<nlohmann::json> GroupsApi::requestBody(QCoro::Task<HttpReply> request)
{
    const HttpReply reply = co_await std::move(request);
    // A blank body and a literal JSON null both count as an empty reply; text that does not parse
    // is a format error instead.
    if (reply.body.trimmed().isEmpty())
        throw emptyReplyError();
    std::optional<nlohmann::json> body = reply.json();
    if (!body)
        throw unexpectedFormatError();
    if (body->is_null())
        throw emptyReplyError();
    nlohmann::json value = std::move(*body);
    co_return value;
}

QCoro::Task<GroupRecord> GroupsApi::getGroup(QString groupId)
{
    std::function<GroupRecord(const nlohmann::json &)> reader = readGroupRecord;
    HttpRequest request = jsonRequest("GET", groupPath(groupId));
    co_return co_await requestJson<GroupRecord>(m_client.sendAuthorised(std::move(request)),
                                                std::move(reader));
}

QCoro::Task<QList<GroupRecord>> GroupsApi::listGroups()
{
    HttpRequest request = jsonRequest("GET", QStringLiteral("/groups"));
    // Without a cache the request goes out unconditional and a full list is expected back.
    if (const GroupListCache *cache = listCacheOf(m_client))
        request.setHeader("If-None-Match", cache->entityTag);
    std::optional<HttpReply> reply;
    std::optional<ApiException> failure;
    try {
        reply.emplace(co_await m_client.sendAuthorised(std::move(request)));
    } catch (const HttpFailure &error) {
        failure.emplace(apiErrorFrom(error));
    }
    if (failure)
        throw *failure;
    // Looked up again because clearListCache may have deleted the object while the request was
    // suspended; a pointer kept from before the co_await could dangle.
    GroupListCache *cache = listCacheOf(m_client);
    if (reply->status == 304) {
        // A 304 carries no list, so without a cached one there is nothing to return.
        if (!cache)
            throw ApiException(QStringLiteral("Неожиданный ответ сервера"));
        co_return QList<GroupRecord>(cache->groups);
    }
    // The whole reply is read into a local list first, so a malformed element throws before the
    // cached list or tag is touched.
    QList<GroupRecord> groups;
    try {
        const auto body = reply->json();
        if (!body || !body->is_array())
            throw FormatException(QStringLiteral("expected a list"));
        for (const auto &element : *body)
            groups.append(readGroupRecord(element));
    } catch (const nlohmann::json::exception &) {
        throw unexpectedFormatError();
    } catch (const FormatException &) {
        throw unexpectedFormatError();
    }
    const QByteArray entityTag = reply->header("etag");
    // A list without a tag cannot be revalidated, so the old cache is dropped and the next call is
    // unconditional. Deleting a null pointer does nothing.
    if (entityTag.isEmpty()) {
        delete cache;
    } else {
        if (!cache)
            cache = new GroupListCache(m_client);
        cache->groups = groups;
        cache->entityTag = entityTag;
    }
    co_return groups;
}

void GroupsApi::clearListCache(ApiClient &client)
{
    delete listCacheOf(client);
}

// Only an HttpFailure is translated here; other exceptions from the request pass through. A reply
// that is valid JSON but no valid group ends in the same format error as unparsable text.
QCoro::Task<GroupRecord> GroupsApi::sendForGroup(HttpRequest request, bool directConflict)
{
    std::optional<nlohmann::json> body;
    std::optional<HttpFailure> failure;
    try {
        body.emplace(co_await requestBody(m_client.sendAuthorised(std::move(request))));
    } catch (const HttpFailure &error) {
        failure.emplace(error);
    }
    if (failure) {
        // Both the flag and a string value are needed. A 409 without them is reported as an
        // ordinary API error.
        if (const auto existing = conflictDetail(*failure, "existingGroupId");
            directConflict && existing && existing->is_string())
            throw DirectChatExists(QString::fromStdString(existing->get<std::string>()));
        throw apiErrorFrom(*failure);
    }
    try {
        co_return readGroupRecord(*body);
    } catch (const nlohmann::json::exception &) {
        throw unexpectedFormatError();
    } catch (const FormatException &) {
        throw unexpectedFormatError();
    }
}

QCoro::Task<GroupRecord> GroupsApi::createGroup(NewGroup group)
{
    nlohmann::ordered_json body;
    body["isDirect"] = group.isDirect;
    // "isSolo" and "name" are sent only when set, whereas "isDirect" is always present.
    if (group.isSolo)
        body["isSolo"] = true;
    if (group.name)
        body["name"] = group.name->toStdString();
    body["mlsGroupId"] = base64(group.mlsGroupId);
    body["epoch"] = group.epoch;
    body["commit"] = base64(group.commit);
    packWelcomes(body, group.welcomes);
    HttpRequest request = jsonRequest("POST", QStringLiteral("/groups"), std::move(body));
    co_return co_await sendForGroup(std::move(request), true);
}

QCoro::Task<qint64> GroupsApi::postCommit(QString groupId, CommitPlan plan)
{
    nlohmann::ordered_json body;
    body["epoch"] = plan.epoch;
    body["payload"] = base64(plan.commit);
    // Empty device lists are left out of the body rather than sent as empty arrays.
    if (!plan.addedDeviceIds.isEmpty())
        body["addedDeviceIds"] = textList(plan.addedDeviceIds);
    if (!plan.removedDeviceIds.isEmpty())
        body["removedDeviceIds"] = textList(plan.removedDeviceIds);
    packWelcomes(body, plan.welcomes);
    HttpRequest request = jsonRequest("POST", groupPath(groupId, "/commits"), std::move(body));
    std::optional<nlohmann::json> reply;
    std::optional<HttpFailure> failure;
    try {
        reply.emplace(co_await requestBody(m_client.sendAuthorised(std::move(request))));
    } catch (const HttpFailure &error) {
        failure.emplace(error);
    }
    if (failure) {
        // With a 409 body of {"currentEpoch": 7} the caller gets EpochTaken(7) and so learns the
        // server's epoch without another request.
        if (const auto current = conflictDetail(*failure, "currentEpoch");
            current && current->is_number())
            throw EpochTaken(current->get<qint64>());
        throw apiErrorFrom(*failure);
    }
    // The commit was accepted even if the reply names no epoch, so the planned one stands. An
    // "epoch" that is present but no number is an error.
    if (!reply->is_object() || !reply->contains("epoch"))
        co_return plan.epoch;
    const auto &epoch = (*reply)["epoch"];
    if (!epoch.is_number())
        throw FormatException(QStringLiteral("unexpected commit reply"));
    co_return epoch.get<qint64>();
}

QCoro::Task<QList<GroupCommit>> GroupsApi::fetchCommitsSince(QString groupId, qint64 epoch)
{
    std::function<GroupCommit(const nlohmann::json &)> reader = readGroupCommit;
    // The epoch is passed on as given; which commits count as "since" it is decided by the server.
    QueryItems query{{QStringLiteral("since"), QString::number(epoch)}};
    co_return co_await getJsonList<GroupCommit>(groupPath(groupId, "/commits"), std::move(reader),
                                                std::move(query));
}

QCoro::Task<GroupRecord> GroupsApi::resettleGroup(QString groupId, QByteArray commit, qint64 epoch,
                                                  QByteArray mlsGroupId)
{
    nlohmann::ordered_json body;
    body["mlsGroupId"] = base64(mlsGroupId);
    body["epoch"] = epoch;
    body["commit"] = base64(commit);
    HttpRequest request = jsonRequest("POST", groupPath(groupId, "/resettle"), std::move(body));
    // The flag is false, so a 409 here is an ordinary API error even if it names
    // "existingGroupId".
    co_return co_await sendForGroup(std::move(request), false);
}

QCoro::Task<GroupRecord> GroupsApi::rename(QString groupId, QString name)
{
    nlohmann::ordered_json body;
    body["name"] = name.toStdString();
    HttpRequest request = jsonRequest("PATCH", groupPath(groupId), std::move(body));
    co_return co_await sendForGroup(std::move(request), false);
}

QCoro::Task<GroupRecord> GroupsApi::uploadAvatar(QString groupId, QByteArray jpeg)
{
    HttpRequest request = jsonRequest("POST", groupPath(groupId, "/avatar"));
    request.setHeader("Content-Type", "image/jpeg");
    // The picture travels as raw request bytes, hence the content type set to match; the reply is
    // still read as a group record.
    request.bytes = std::move(jpeg);
    co_return co_await sendForGroup(std::move(request), false);
}

QCoro::Task<GroupRecord> GroupsApi::deleteAvatar(QString groupId)
{
    HttpRequest request = jsonRequest("DELETE", groupPath(groupId, "/avatar"));
    co_return co_await sendForGroup(std::move(request), false);
}

QCoro::Task<QList<GroupInvite>> GroupsApi::listInvites()
{
    std::function<GroupInvite(const nlohmann::json &)> reader = readGroupInvite;
    co_return co_await getJsonList<GroupInvite>(QStringLiteral("/groups/invites"),
                                                std::move(reader));
}

QCoro::Task<void> GroupsApi::ackInvite(QString inviteId)
{
    const QString path =
        QStringLiteral("/groups/invites/") + pathSegment(inviteId) + QStringLiteral("/ack");
    HttpRequest request = jsonRequest("POST", path);
    // Success is all that matters here, so the body of the reply is not read as JSON or turned
    // into a record.
    co_await requestIgnoringBody(m_client.sendAuthorised(std::move(request)));
}

QCoro::Task<void> GroupsApi::leaveGroup(QString groupId)
{
    HttpRequest request = jsonRequest("POST", groupPath(groupId, "/leave"));
    co_await requestIgnoringBody(m_client.sendAuthorised(std::move(request)));
}

} // namespace kiveta
