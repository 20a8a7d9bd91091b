// One member's state of an MLS group (RFC 9420 §8-§12): the current epoch's tree and secrets,
// a few past epochs for late messages, and the operations that move between epochs. Operations
// that change the epoch return the next state without touching this one (stage, then merge).
#pragma once

#include "bytes.h"
#include "cipher_suite.h"
#include "framing.h"
#include "key_package.h"
#include "key_schedule.h"
#include "messages.h"
#include "ratchet_tree.h"
#include "secret_tree.h"
#include "tree_kem.h"

#include <optional>
#include <vector>

namespace kiveta::mls {

struct StagedCommit;

struct PastEpoch
{
    std::uint64_t epoch = 0;
    Bytes groupContext;
    Bytes senderDataSecret;
    SecretTree secretTree;
    // The leaves' 32-byte signature keys back to back; zeros for a blank leaf. One buffer
    // rather than one per leaf keeps copying an epoch cheap in large groups.
    Bytes signatureKeys;
    KIVETA_MLS_FIELDS(epoch, groupContext, senderDataSecret, secretTree, signatureKeys)
    bool operator==(const PastEpoch &) const = default;
};

struct PastExporter
{
    std::uint64_t epoch = 0;
    Bytes exporterSecret;
    KIVETA_MLS_FIELDS(epoch, exporterSecret)
    bool operator==(const PastExporter &) const = default;
};

struct CachedProposal
{
    Bytes ref;
    Proposal proposal;
    std::uint32_t sender = 0;
    KIVETA_MLS_FIELDS(ref, proposal, sender)
    bool operator==(const CachedProposal &) const = default;
};

// A message key kept after use so the same message can be decrypted again until released.
struct HeldKey
{
    Bytes mark;
    Bytes messageHash;
    SenderData senderData;
    MessageKey key;
    Bytes groupContext;
    Bytes signatureKey;
    std::uint64_t epoch = 0;
    KIVETA_MLS_FIELDS(mark, messageHash, senderData, key, groupContext, signatureKey, epoch)
    bool operator==(const HeldKey &) const = default;
};

struct GroupState
{
    GroupContext context;
    RatchetTree tree;
    std::uint32_t ownLeaf = 0;
    std::uint8_t member = 1; // 0 once a commit removed us
    Bytes signaturePrivate;
    NodeKeys keys;
    Bytes interimTranscriptHash;
    Bytes initSecret;
    Bytes senderDataSecret;
    Bytes exporterSecret;
    Bytes confirmationKey;
    Bytes membershipKey;
    Bytes epochAuthenticator;
    SecretTree secretTree;
    std::vector<PastEpoch> pastEpochs;
    std::vector<PastExporter> pastExporters;
    std::vector<CachedProposal> proposals;
    std::vector<HeldKey> heldKeys;
    KIVETA_MLS_FIELDS(context, tree, ownLeaf, member, signaturePrivate, keys, interimTranscriptHash,
                      initSecret, senderDataSecret, exporterSecret, confirmationKey, membershipKey,
                      epochAuthenticator, secretTree, pastEpochs, pastExporters, proposals,
                      heldKeys)
    bool operator==(const GroupState &) const = default;
};

struct ApplicationMessage
{
    Bytes plaintext;
    Bytes senderKey;
    std::uint64_t epoch = 0;
};

struct EncryptedApplication
{
    MlsMessage message;
    std::uint32_t generation = 0;
};

class Group
{
public:
    // Epochs whose message secrets are kept for late messages, and epochs whose exporter
    // secrets are kept for sealed items.
    static constexpr std::size_t kPastEpochs = 5;
    static constexpr std::size_t kPastExporters = 64;
    static constexpr std::size_t kPaddingBlock = 32;
    static constexpr std::size_t kSignatureKeySize = 32;

    static Group create(const CipherSuite &suite, const Bytes &groupId,
                        const Bytes &signaturePrivate, const Credential &credential,
                        const Lifetime &lifetime);
    // Throws MlsError("NoMatchingKeyPackage ...") when the welcome is not for `bundle`.
    static Group join(const Welcome &welcome, const KeyPackageBundle &bundle,
                      const Bytes &signaturePrivate,
                      const std::optional<RatchetTreeNodes> &externalTree = std::nullopt,
                      const std::vector<ExternalPsk> &psks = {});
    static bool welcomeIsFor(const Welcome &welcome, const KeyPackage &kp);
    // A commit's staged next epoch, made earlier, with the live epoch's late-message secrets and
    // held keys as they are now, the way advancing at this moment would carry them over.
    static GroupState mergeStaged(const GroupState &live, GroupState next);

    explicit Group(GroupState state)
        : m_state(std::move(state))
    {}

    const CipherSuite &suite() const { return CipherSuite::get(m_state.context.cipherSuite); }
    const Bytes &groupId() const { return m_state.context.groupId; }
    std::uint64_t epoch() const { return m_state.context.epoch; }
    bool isMember() const { return m_state.member != 0; }
    LeafIndex ownLeaf() const { return m_state.ownLeaf; }
    const RatchetTree &tree() const { return m_state.tree; }
    const Bytes &epochAuthenticator() const { return m_state.epochAuthenticator; }
    const GroupState &state() const { return m_state; }
    GroupState takeState() && { return std::move(m_state); }
    std::vector<Bytes> memberSignatureKeys() const;
    std::optional<LeafIndex> leafOf(const Bytes &signatureKey) const;

    // A commit with the given adds and removes and always an update path.
    StagedCommit commit(const std::vector<VerifiedKeyPackage> &adds,
                        const std::vector<LeafIndex> &removes) const;
    // Verifies a commit from another member and returns the group at the next epoch.
    Group applyCommit(const MlsMessage &message) const;
    // Verifies a proposal sent by reference and remembers it for the epoch's commit.
    void cacheProposal(const MlsMessage &message);

    EncryptedApplication encrypt(const Bytes &plaintext);
    // Decrypts an application message of this or a kept past epoch. A non-empty `holdMark`
    // keeps the message key so the same message decrypts again until releaseHeld().
    ApplicationMessage decrypt(const MlsMessage &message, const Bytes &holdMark);
    std::vector<Bytes> heldMarks() const;
    void releaseHeld(const std::vector<Bytes> &marks);

    // MLS-Exporter of the current or a kept past epoch.
    Bytes exporter(std::uint64_t epoch, std::string_view label, const Bytes &context,
                   std::size_t length) const;
    // Whether `signatureKey` was a member at `epoch`, or none when that epoch's tree is gone.
    std::optional<bool> wasMember(std::uint64_t epoch, const Bytes &signatureKey) const;

private:
    struct ResolvedProposal
    {
        Proposal proposal;
        LeafIndex sender;
    };
    AuthenticatedContent openHandshake(const MlsMessage &message, SecretTree &secrets) const;
    // Opens a handshake message of this epoch that must carry `expected` (named `what` in the
    // refusals) and verifies it against its sender's leaf.
    VerifiedContent openVerifiedHandshake(const MlsMessage &message, SecretTree &secrets,
                                          ContentType expected, const std::string &what) const;
    std::vector<ResolvedProposal> resolve(const Commit &commit, LeafIndex committer) const;
    void validateProposal(const Proposal &proposal, LeafIndex sender) const;
    // Moves to the next epoch after `commit`; verifies its confirmation tag, or sets it when
    // `ownCommit` (then also returns the joiner secret).
    Group advance(AuthenticatedContent &commit, RatchetTree tree, NodeKeys keys,
                  const Bytes &commitSecret, bool ownCommit, Bytes *joinerSecret) const;
    static PastEpoch snapshot(const GroupState &state);
    Bytes signatureKeyAt(const PastEpoch *past, LeafIndex leaf) const;

    GroupState m_state;
};

struct StagedCommit
{
    MlsMessage message;
    std::optional<Welcome> welcome;
    Group next;
};

} // namespace kiveta::mls
