#pragma once
// Where one account's MLS state lives and how it is opened: the sealed state file in the support
// folder, held by a lock file for the whole run, its key in secure storage, and the device
// identity seed the native core derives the device's signature key from.

#include "app/bridge/mls_client.h"
#include "app/crypto/secure_key_slot.h"
#include "app/core/secure_storage.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace kiveta {

class MlsStateStore
{
public:
    static constexpr qsizetype kSeedBytes = 16;

    explicit MlsStateStore(QString accountId, SecureStorage storage = SecureStorage());

    // "<support folder>/mls_state_<account id for file names>.bin"; creates the folder.
    QString stateFile() const;
    // AppAlreadyOpen when another running copy holds the state; MlsStateUnrecoverable when the
    // file exists but its key is gone; MlsStateUnreadable when the key does not open it.
    QCoro::Task<MlsClient> open();
    // True after an open that made a new key, and so a new state.
    bool created() const { return m_created; }
    // Sign-out and start over, once the client on the state is let go: deletes the state file,
    // its journal and a leftover temporary file, then the state key and the identity seed. The
    // lock file stays, and stays held by this run, so no other running copy opens the state
    // meanwhile; a later open makes a new state. FileSystemError when a file cannot go.
    QCoro::Task<void> wipe();
    // The state file's journal beside it, "mls_state_<account id for file names>.log".
    QString journalFile() const;
    // The stored seed, or a new one stored in place of a missing or malformed one.
    QCoro::Task<QByteArray> loadIdentitySeed() const;

private:
    QString m_accountId;
    SecureStorage m_storage;
    SecureKeySlot m_stateKey;
    QString m_seedEntry;
    bool m_created = false;
};

} // namespace kiveta
