#pragma once
// Between the server's groups and the known chats: the records a refresh remembers, the known
// chats the chat list shows besides the server's groups, and which chats the user has hidden.

#include "app/chats/chat_record.h"
#include "app/chats/group_queries.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>

namespace kiveta {

// The record of a listed group, titled as the list shows it (a notes chat already carries the
// account's title for it as its name).
ChatRecord chatRecordOf(const GroupRecord &group, const QString &ownDeviceId,
                        const AliasOf &aliasOf = {});

// Known chats that are not among the groups, as groups: closed ones only, or every one with
// `includeAll` (a session started from local state). A closed chat has no MLS group any more, so
// it opens read-only. lastMessageAt comes from the chat's last message when one is known.
QList<GroupRecord> knownChatsAsGroups(const QList<ChatRecord> &known,
                                      const QList<GroupRecord> &groups, bool includeAll,
                                      const QHash<QString, QDateTime> &lastMessageTimes,
                                      const QDateTime &now = QDateTime::currentDateTime());

// Hidden while the record's hiddenUpTo is at least the group's message count plus the
// new-message events counted since the list was loaded; a new message brings it back.
bool isChatHidden(const QList<ChatRecord> &known, const GroupRecord &group, qint64 newMessages);

QSet<QString> closedChatIds(const QList<ChatRecord> &known);

} // namespace kiveta
