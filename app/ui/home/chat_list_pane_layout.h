#pragma once
// Which notices the chat list's pane stands above its body, and which body it shows: the list,
// one of its empty panels, the progress of a start under way or the panel of a start that failed.

#include "app/bridge/core_records.h"
#include "app/chats/user_record.h"
#include "app/session/session_bundle.h"
#include "app/session/session_status.h"
#include "app/ui/home/chat_list_texts.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace kiveta {

enum class ChatListNoticeKind {
    email,
    offline,
    registrationReset,
    unparsedInvites,
    catchUps,
    logReport,
    keyUpdates,
};

struct ChatListNoticeItem
{
    ChatListNoticeKind kind = ChatListNoticeKind::offline;
    QString text;
    bool warning = false;
    // Shows the close button "Понятно".
    bool closable = false;
    bool operator==(const ChatListNoticeItem &) const = default;
};

enum class ChatListBody {
    // The start is under way.
    progress,
    // This computer is not linked: the home shows its linking instead.
    nothing,
    stateLost,
    error,
    list,
    noMatch,
    ready,
    offline,
};

struct ChatListPaneInput
{
    SessionPhase phase = SessionPhase::starting;
    std::exception_ptr failure{};
    QString failureText{};
    bool unlinked = false;
    // The last finished start's bundle, kept while a new start runs.
    SessionBundlePtr bundle{};
    // The chats after the search; only whether there are any counts.
    bool hasChats = false;
    bool searchActive = false;
    RegistrationReset registrationReset = RegistrationReset::none;
    int unparsedInvites = 0;
    FailureBanner catchUps{};
    std::optional<LogOpenReport> logReport{};
    int keyUpdateFailures = 0;
    std::optional<UserRecord> ownUser{};
    bool emailNoticeHidden = true;
    QDateTime now{};
};

struct ChatListPaneLayout
{
    QList<ChatListNoticeItem> notices{};
    ChatListBody body = ChatListBody::progress;
    // The error panel's texts.
    ChatListErrorTexts error{};
    // The ready panel's count of key packages on the server, when known.
    std::optional<qint64> keyPackages{};
    // The empty panels offer to find a person unless the session runs from the cache.
    bool findPerson = false;
    bool operator==(const ChatListPaneLayout &) const = default;
};

ChatListPaneLayout chatListPaneLayout(const ChatListPaneInput &input);

} // namespace kiveta
