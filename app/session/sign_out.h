#pragma once
// Ending a signed-in session from this computer. Sign-out first stops the session's background
// work (realtime subscriptions, timers, the engines' work in flight) and closes the message
// store, so nothing recreates a file or key afterwards; then it keeps or wipes the account's
// data and tells the server. The server calls are best effort: the local part runs without
// them, offline too. Start over deletes the device's group state, history and device id so
// that the next start registers this computer anew.

#include "app/core/app_enums.h"
#include "app/session/account_stores.h"
#include "app/session/session_bundle.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace kiveta {

class SessionStore;
struct SessionContext;

// The chat ids this computer knows of the account: the session's groups, the known chats and
// every chat its per-account records name.
QSet<QString> knownAccountChats(const AccountStores &stores, const SessionBundlePtr &bundle);
// Stops the session's background work and waits for it; the message store refuses to open
// from then on.
QCoro::Task<void> stopSession(std::shared_ptr<SessionContext> context, SessionBundlePtr bundle);

// No session: nothing. Otherwise the logout request (failures left out), the account keys
// forgotten and their slots deleted, and the session store cleared.
QCoro::Task<void> logoutOnServer(ApiClient &plainClient, SessionStore &sessionStore,
                                 AccountStores &stores);

// The session must be stopped. keepData: the group list cache, the push token, the logout.
// wipeData: every per-account file, key and preference too. A failure of a step the wipe
// cannot go on without passes on, leaving the session signed in.
QCoro::Task<void> signOutStopped(LogoutChoice choice, ApiClient &apiClient,
                                 SessionStore &sessionStore, std::shared_ptr<AccountStores> stores,
                                 QSet<QString> accountChats);

// The group state, the history, the device id and the read cursors go; the caller starts the
// session again.
QCoro::Task<void> wipeForStartOver(std::shared_ptr<AccountStores> stores);

} // namespace kiveta
