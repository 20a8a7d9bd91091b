#pragma once
// The account's two long-lived keys from secure storage: the archive master key and the account
// identity key that signs device statements. Each is read at most once and then kept for the
// session; a corrupt slot counts as absent.

#include "app/crypto/secure_key_slot.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace kiveta {

class AccountKeys
{
public:
    explicit AccountKeys(const QString &accountId, SecureStorage storage = SecureStorage());

    // Loads both keys when not yet loaded; gives the archive master key.
    QCoro::Task<std::optional<QByteArray>> loadArchiveKey() const;
    // The account identity key's signature over the message; none on a device without that key.
    QCoro::Task<std::optional<QByteArray>> signWithAccountKey(QByteArray message) const;
    // Sign-out: the keys held in memory are dropped and both slots deleted.
    QCoro::Task<void> forget() const;
    std::optional<QByteArray> archiveMasterKey() const { return m_state->archiveMasterKey; }
    std::optional<QByteArray> accountIdentityKey() const { return m_state->accountIdentityKey; }

private:
    struct State
    {
        SecureKeySlot identitySlot;
        SecureKeySlot archiveSlot;
        std::optional<QByteArray> accountIdentityKey;
        std::optional<QByteArray> archiveMasterKey;
    };
    static QCoro::Task<std::optional<QByteArray>> readSlot(const SecureKeySlot &slot);

    // Shared with loads in flight, which may outlive the holder.
    std::shared_ptr<State> m_state;
};

} // namespace kiveta
