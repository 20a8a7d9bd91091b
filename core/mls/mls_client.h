// One device's MLS client: every group it is in, its key packages and its signature key, kept
// in one state store. The operations are those the application calls through the native core;
// each one is serialised per client, and every mutating call saves the state before it returns.
#pragma once

#include "bytes.h"
#include "cipher_suite.h"
#include "state_store.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kiveta::mls {

struct ClientState;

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

    // Opens or creates the sealed state file at `statePath`.
    static std::unique_ptr<MlsClient> open(const Bytes &identitySeed, const std::string &statePath,
                                           const Bytes &stateKey);
    MlsClient(const Bytes &identitySeed, std::unique_ptr<StateStore> store);
    ~MlsClient();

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

    // The serialized state, as saved; for tests that check a refused call changed nothing.
    Bytes stateBytes() const;

private:
    template<class Fn>
    auto mutate(Fn &&fn);
    Bytes makeKeyPackage(std::uint16_t suite, bool lastResort);
    Bytes openSealed(const Bytes &groupId, const Bytes &senderKey, std::uint64_t sealEpoch,
                     const Bytes &sealed, const std::optional<Bytes> &extraKey) const;

    mutable std::mutex m_mutex;
    Bytes m_signaturePrivate;
    std::unique_ptr<StateStore> m_store;
    std::unique_ptr<ClientState> m_state;
};

} // namespace kiveta::mls
