// One device's MLS client: every group it is in, its key packages and its signature key, kept
// in its state file. The operations are those the application calls through the native core;
// each one is serialised per client and writes only what it changed. Every mutating call is
// durable before it returns, except decrypt: its ratchet advance and held key are written with
// the next durable call, by dropHeldKeys (the end of a fetched page), or at most kFlushDelay
// later, whichever comes first. Losing them to a crash only means the message is derived again.
#pragma once

#include "bytes.h"
#include "cipher_suite.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kiveta::mls {

struct ClientState;
struct GroupEntry;
struct PendingCommit;
struct Welcome;
class ClientStore;
class Group;

struct KeyPackageInput
{
    Bytes keyPackage;   // an MLSMessage carrying a KeyPackage
    Bytes signatureKey; // the device's signature key as the caller verified it
};

struct NewMembersCommit
{
    Bytes commit;
    Bytes welcome;
    std::uint64_t epoch = 0; // the epoch the commit leads to
};

struct CommitResult
{
    Bytes commit;
    std::uint64_t epoch = 0;
};

struct EncryptedMessage
{
    Bytes ciphertext;
    std::uint64_t epoch = 0;
    std::uint32_t generation = 0;
};

struct DecryptedMessage
{
    Bytes plaintext;
    Bytes senderKey;
    std::uint64_t epoch = 0;
};

struct SealedItem
{
    Bytes sealed;
    std::uint64_t sealEpoch = 0;
};

class MlsClient
{
public:
    // Validity of a new key package, generous enough to wait on the server for weeks.
    static constexpr std::uint64_t kKeyPackageLifetimeSeconds = 90ull * 24 * 3600;
    static constexpr std::size_t kSeedSize = 16;
    static constexpr std::chrono::milliseconds kFlushDelay{250};

    // Opens or creates the state file at `statePath`, sealed under the 32-byte `stateKey`; a
    // file of the earlier single-record format is moved to the current one first. Refused
    // while another client has the file open.
    static std::unique_ptr<MlsClient> open(const Bytes &identitySeed, const std::string &statePath,
                                           const Bytes &stateKey);
    MlsClient(const Bytes &identitySeed, const std::string &statePath, const Bytes &stateKey);
    // Writes what decrypts left unwritten.
    ~MlsClient();
    MlsClient(const MlsClient &) = delete;
    MlsClient &operator=(const MlsClient &) = delete;

    Bytes signaturePublicKey() const;

    Bytes createGroup(std::uint16_t suite = CipherSuite::kAes128Gcm);
    Bytes newKeyPackage(std::uint16_t suite = CipherSuite::kAes128Gcm);
    Bytes newLastResortKeyPackage(std::uint16_t suite = CipherSuite::kAes128Gcm);

    NewMembersCommit commitAdd(const Bytes &groupId, const std::vector<KeyPackageInput> &devices);
    CommitResult commitRemove(const Bytes &groupId, const std::vector<Bytes> &leaves);
    CommitResult selfUpdateCommit(const Bytes &groupId);
    std::uint64_t lastSelfUpdateAt(const Bytes &groupId) const;
    std::optional<CommitResult> pendingCommit(const Bytes &groupId) const;
    void mergePendingCommit(const Bytes &groupId);
    void clearPendingCommit(const Bytes &groupId);
    void applyCommit(const Bytes &groupId, const Bytes &commit);

    Bytes joinFromWelcome(const Bytes &welcome);
    Bytes rejoinFromWelcome(const Bytes &groupId, const Bytes &welcome);

    EncryptedMessage encrypt(const Bytes &groupId, const Bytes &plaintext);
    DecryptedMessage decrypt(const Bytes &groupId, const Bytes &ciphertext,
                             const std::string &holdKey);
    std::vector<std::string> heldKeys() const;
    void dropHeldKeys(const std::vector<std::string> &keys);

    std::uint64_t epochOf(const Bytes &groupId) const;
    std::vector<Bytes> groupIds() const;
    std::vector<Bytes> leavesOf(const Bytes &groupId) const;
    void forgetGroup(const Bytes &groupId);

    SealedItem sealReceipt(const Bytes &groupId, const Bytes &plaintext,
                           const std::optional<Bytes> &extraKey);
    Bytes openSealedReceipt(const Bytes &groupId, const Bytes &senderKey, std::uint64_t sealEpoch,
                            const Bytes &sealed, const std::optional<Bytes> &extraKey) const;
    Bytes openSealedPlace(const Bytes &groupId, const Bytes &senderKey, std::uint64_t sealEpoch,
                          const Bytes &sealed) const;

    // The serialized state; for tests that check a refused call changed nothing.
    Bytes stateBytes() const;

private:
    // Writes what the call touched, with whatever decrypts left unwritten, before the call
    // returns; when the write fails, `undo` puts the call's change back and the error is thrown.
    template<class Undo>
    void persist(Undo &&undo);
    void deferWrite();
    void runFlusher();
    void stagePending(GroupEntry &entry, PendingCommit pending);
    void replaceGroup(GroupEntry &entry, GroupEntry next);
    void mergePending(GroupEntry &entry);
    Group joinWith(const Welcome &welcome, std::size_t &keyPackage) const;
    // Joins from `welcome` into a new entry, or in place of `replaced` when it rejoins that group.
    Bytes installFromWelcome(const Bytes &welcome, GroupEntry *replaced);
    std::function<void()> useWelcome(std::size_t keyPackage, const Bytes &welcomeHash);
    Bytes makeKeyPackage(std::uint16_t suite, bool lastResort);
    Bytes openSealed(const Bytes &groupId, const Bytes &senderKey, std::uint64_t sealEpoch,
                     const Bytes &sealed, const std::optional<Bytes> &extraKey) const;

    mutable std::mutex m_mutex;
    Bytes m_signaturePrivate;
    std::unique_ptr<ClientStore> m_store;
    std::unique_ptr<ClientState> m_state;
    std::condition_variable m_wake;
    std::optional<std::chrono::steady_clock::time_point> m_deferredSince;
    bool m_stopping = false;
    std::thread m_flusher;
};

} // namespace kiveta::mls
