#pragma once
// The drafts of one account, sealed in the preference "chat_drafts_v2_<account id>". Every
// operation is one step of that preference's write chain and reads the stored value afresh, so
// steps queued by the composer, the chat list and the layout sync never lose each other's
// changes. A stored value that cannot be opened is left as it is: changes are dropped (and
// recorded in the diagnostics ring) rather than written over drafts that may open again.

#include "app/chats/drafts/chat_draft.h"
#include "app/chats/sealed_preference.h"
#include "app/core/preferences.h"
#include "app/core/secure_storage.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kiveta {

class DraftStore
{
public:
    static constexpr QLatin1StringView kSlotName{"chat_drafts"};

    // The preferences must outlive the store's calls.
    DraftStore(Preferences &preferences, const QString &accountId,
               SecureStorage storage = SecureStorage());

    // Replaces the chat's draft for the draft's view; a blank draft removes that view's draft.
    QCoro::Task<void> saveDraft(QString chatId, ChatDraft draft);
    QCoro::Task<void> emptyDraftForView(QString chatId, std::optional<QString> view);
    // The chat's primary draft, without the other views.
    QCoro::Task<std::optional<ChatDraft>> readDraft(QString chatId);
    QCoro::Task<std::optional<ChatDraft>> readViewDraft(QString chatId,
                                                        std::optional<QString> view);
    // Drops the drafts of known chats that are no longer listed, in one step of the chain: a
    // draft of a chat this device does not know yet came from another device and stays.
    QCoro::Task<void> prune(QStringList listedChatIds, QStringList knownChatIds);
    QCoro::Task<void> forgetChat(QString chatId);
    QCoro::Task<void> replaceAll(ChatDrafts drafts);
    // Never fails: what cannot be read is no drafts.
    QCoro::Task<ChatDrafts> load();
    // None when a stored value exists that cannot be read.
    QCoro::Task<std::optional<ChatDrafts>> read();

    const QString &key() const;

private:
    struct State;
    struct Stored
    {
        ChatDrafts drafts;
        // False when a stored value exists that could not be opened or read.
        bool readable = true;
    };
    using Edit = std::function<void(ChatDrafts &)>;

    static QCoro::Task<Stored> readStored(std::shared_ptr<State> state);
    QCoro::Task<void> change(Edit edit);

    std::shared_ptr<State> m_state;
};

} // namespace kiveta
