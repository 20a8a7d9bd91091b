#include "mls_client.h"

#include "client_state.h"
#include "codec.h"
#include "crypto_primitives.h"
#include "errors.h"
#include "group.h"
#include "key_package.h"

#include <algorithm>
#include <chrono>

namespace kiveta::mls {

namespace {

constexpr std::size_t kGroupIdSize = 16;
constexpr std::string_view kSealedLabel = "kiveta sealed item";
constexpr std::string_view kSealedSignatureLabel = "KivetaSealedItem";

std::uint64_t nowSeconds()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

std::uint64_t nowMillis()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

// The device's Ed25519 key is derived from its identity seed, so it is the same in every group
// and survives a lost state file.
Bytes signatureKeyFromSeed(const Bytes &seed)
{
    if (seed.size() != MlsClient::kSeedSize)
        throw MlsError("identity seed must be 16 bytes");
    const auto prk = primitives::hkdfExtract(toBytes("kiveta mls signature key"), seed);
    return primitives::hkdfExpand(prk, toBytes("ed25519"), 32);
}

Credential credentialFor(const Bytes &signaturePublic)
{
    return Credential{CredentialType::Basic, signaturePublic, {}};
}

MlsMessage decodeMessage(const Bytes &bytes)
{
    return deserialize<MlsMessage>(bytes);
}

GroupEntry &findGroup(ClientState &state, const Bytes &groupId)
{
    for (auto &g : state.groups)
        if (g.state.context.groupId == groupId)
            return g;
    throw MlsError("group not found");
}

std::string text(const Bytes &b)
{
    return std::string(b.begin(), b.end());
}

struct SealedWire
{
    Bytes nonce;
    Bytes ciphertext;
    Bytes signature;
    KIVETA_MLS_FIELDS(nonce, ciphertext, signature)
};

} // namespace

std::unique_ptr<MlsClient> MlsClient::open(const Bytes &identitySeed, const std::string &statePath,
                                           const Bytes &stateKey)
{
    return std::make_unique<MlsClient>(identitySeed,
                                       std::make_unique<SealedStateFile>(statePath, stateKey));
}

MlsClient::MlsClient(const Bytes &identitySeed, std::unique_ptr<StateStore> store)
    : m_signaturePrivate(signatureKeyFromSeed(identitySeed))
    , m_store(std::move(store))
    , m_state(std::make_unique<ClientState>())
{
    if (auto bytes = m_store->load()) {
        *m_state = deserialize<ClientState>(*bytes);
        if (m_state->version != ClientState::kFormatVersion)
            throw MlsError("state file has an unknown format version");
    } else {
        // Saved at once, so a state file that cannot be written fails the open rather than the
        // first change.
        m_store->save(serialize(*m_state));
    }
}

MlsClient::~MlsClient() = default;

// Runs `fn` on a copy of the state, saves the copy, and only then makes it current, so a
// failure anywhere leaves both the file and the client as they were.
template<class Fn>
auto MlsClient::mutate(Fn &&fn)
{
    std::lock_guard lock(m_mutex);
    auto next = std::make_unique<ClientState>(*m_state);
    if constexpr (std::is_void_v<decltype(fn(*next))>) {
        fn(*next);
        m_store->save(serialize(*next));
        m_state = std::move(next);
    } else {
        auto result = fn(*next);
        m_store->save(serialize(*next));
        m_state = std::move(next);
        return result;
    }
}

Bytes MlsClient::signaturePublicKey() const
{
    return primitives::ed25519Public(m_signaturePrivate);
}

Bytes MlsClient::stateBytes() const
{
    std::lock_guard lock(m_mutex);
    return serialize(*m_state);
}

Bytes MlsClient::createGroup(std::uint16_t suiteId)
{
    const auto &suite = CipherSuite::get(suiteId);
    return mutate([&](ClientState &state) {
        const auto now = nowSeconds();
        auto group = Group::create(suite, primitives::randomBytes(kGroupIdSize), m_signaturePrivate,
                                   credentialFor(signaturePublicKey()),
                                   {now - 3600, now + kKeyPackageLifetimeSeconds});
        state.groups.push_back({group.state(), std::nullopt, 0});
        return group.groupId();
    });
}

Bytes MlsClient::makeKeyPackage(std::uint16_t suiteId, bool lastResort)
{
    const auto &suite = CipherSuite::get(suiteId);
    return mutate([&](ClientState &state) {
        const auto now = nowSeconds();
        auto bundle =
            createKeyPackage(suite, m_signaturePrivate, credentialFor(signaturePublicKey()),
                             {now - 3600, now + kKeyPackageLifetimeSeconds}, lastResort);
        state.keyPackages.push_back({bundle.keyPackage, bundle.initPrivate,
                                     bundle.encryptionPrivate,
                                     static_cast<std::uint8_t>(lastResort ? 1 : 0)});
        return serialize(MlsMessage{ProtocolVersion::Mls10, bundle.keyPackage});
    });
}

Bytes MlsClient::newKeyPackage(std::uint16_t suite)
{
    return makeKeyPackage(suite, false);
}

Bytes MlsClient::newLastResortKeyPackage(std::uint16_t suite)
{
    return makeKeyPackage(suite, true);
}

NewMembersCommit MlsClient::commitAdd(const Bytes &groupId,
                                      const std::vector<KeyPackageInput> &devices)
{
    return mutate([&](ClientState &state) {
        auto &entry = findGroup(state, groupId);
        if (devices.empty())
            throw MlsError("no devices to add");
        std::vector<KeyPackage> packages;
        for (const auto &device : devices) {
            const auto message = decodeMessage(device.keyPackage);
            const auto *kp = std::get_if<KeyPackage>(&message.body);
            if (!kp)
                throw MlsError("malformed message: not a key package");
            if (kp->leafNode.signatureKey != device.signatureKey)
                throw MlsError("key package signature key differs from the device's verified key");
            packages.push_back(*kp);
        }
        const auto adds = verifyKeyPackages(packages, nowSeconds());
        auto staged = Group(entry.state).commit(adds, {});
        const auto epoch = staged.next.epoch();
        NewMembersCommit out{serialize(staged.message),
                             serialize(MlsMessage{ProtocolVersion::Mls10, *staged.welcome}), epoch};
        entry.pending = PendingCommit{out.commit, out.welcome, 0, staged.next.state()};
        return out;
    });
}

CommitResult MlsClient::commitRemove(const Bytes &groupId, const std::vector<Bytes> &leaves)
{
    return mutate([&](ClientState &state) {
        auto &entry = findGroup(state, groupId);
        const Group group(entry.state);
        std::vector<LeafIndex> removes;
        for (const auto &key : leaves) {
            const auto leaf = group.leafOf(key);
            if (!leaf)
                throw MlsError("UnknownMember: no leaf with that signature key");
            removes.push_back(*leaf);
        }
        if (removes.empty())
            throw MlsError("no leaves to remove");
        auto staged = group.commit({}, removes);
        CommitResult out{serialize(staged.message), staged.next.epoch()};
        entry.pending = PendingCommit{out.commit, {}, 0, staged.next.state()};
        return out;
    });
}

CommitResult MlsClient::selfUpdateCommit(const Bytes &groupId)
{
    return mutate([&](ClientState &state) {
        auto &entry = findGroup(state, groupId);
        auto staged = Group(entry.state).commit({}, {});
        CommitResult out{serialize(staged.message), staged.next.epoch()};
        entry.pending = PendingCommit{out.commit, {}, 1, staged.next.state()};
        return out;
    });
}

std::uint64_t MlsClient::lastSelfUpdateAt(const Bytes &groupId) const
{
    std::lock_guard lock(m_mutex);
    return findGroup(*m_state, groupId).lastSelfUpdateAt;
}

std::optional<CommitResult> MlsClient::pendingCommit(const Bytes &groupId) const
{
    std::lock_guard lock(m_mutex);
    const auto &entry = findGroup(*m_state, groupId);
    if (!entry.pending)
        return std::nullopt;
    return CommitResult{entry.pending->commit, entry.pending->next.context.epoch};
}

namespace {
void mergePending(GroupEntry &entry)
{
    if (!entry.pending)
        throw MlsError("no pending commit");
    if (entry.pending->selfUpdate)
        entry.lastSelfUpdateAt = nowMillis();
    // Message keys held in the old epoch stay held across the merge.
    auto held = std::move(entry.state.heldKeys);
    entry.state = std::move(entry.pending->next);
    entry.state.heldKeys = std::move(held);
    entry.pending.reset();
}
} // namespace

void MlsClient::mergePendingCommit(const Bytes &groupId)
{
    mutate([&](ClientState &state) { mergePending(findGroup(state, groupId)); });
}

void MlsClient::clearPendingCommit(const Bytes &groupId)
{
    mutate([&](ClientState &state) { findGroup(state, groupId).pending.reset(); });
}

void MlsClient::applyCommit(const Bytes &groupId, const Bytes &commit)
{
    mutate([&](ClientState &state) {
        auto &entry = findGroup(state, groupId);
        if (entry.pending && entry.pending->commit == commit) {
            mergePending(entry);
            return;
        }
        const auto message = decodeMessage(commit);
        auto next = Group(entry.state).applyCommit(message);
        // Another member's commit took this epoch; ours can no longer apply.
        entry.pending.reset();
        entry.state = next.state();
    });
}

Bytes MlsClient::joinFromWelcome(const Bytes &welcome)
{
    return mutate([&](ClientState &state) {
        const auto message = decodeMessage(welcome);
        const auto *w = std::get_if<Welcome>(&message.body);
        if (!w)
            throw MlsError("malformed message: not a welcome");
        const auto hash = primitives::sha256(welcome);
        if (std::find(state.usedWelcomes.begin(), state.usedWelcomes.end(), hash) !=
            state.usedWelcomes.end())
            throw MlsError("welcome has already been used");
        auto kp = std::find_if(
            state.keyPackages.begin(), state.keyPackages.end(),
            [&](const StoredKeyPackage &k) { return Group::welcomeIsFor(*w, k.keyPackage); });
        if (kp == state.keyPackages.end())
            throw MlsError("NoMatchingKeyPackage: the welcome is for none of our key packages");
        auto group = Group::join(*w, {kp->keyPackage, kp->initPrivate, kp->encryptionPrivate},
                                 m_signaturePrivate);
        if (std::any_of(state.groups.begin(), state.groups.end(), [&](const GroupEntry &g) {
                return g.state.context.groupId == group.groupId();
            }))
            throw MlsError("group already held; rejoin it instead");
        if (!kp->lastResort)
            state.keyPackages.erase(kp);
        state.usedWelcomes.push_back(hash);
        if (state.usedWelcomes.size() > ClientState::kUsedWelcomes)
            state.usedWelcomes.erase(state.usedWelcomes.begin());
        state.groups.push_back({group.state(), std::nullopt, 0});
        return group.groupId();
    });
}

Bytes MlsClient::rejoinFromWelcome(const Bytes &groupId, const Bytes &welcome)
{
    return mutate([&](ClientState &state) {
        findGroup(state, groupId);
        const auto message = decodeMessage(welcome);
        const auto *w = std::get_if<Welcome>(&message.body);
        if (!w)
            throw MlsError("malformed message: not a welcome");
        auto kp = std::find_if(
            state.keyPackages.begin(), state.keyPackages.end(),
            [&](const StoredKeyPackage &k) { return Group::welcomeIsFor(*w, k.keyPackage); });
        if (kp == state.keyPackages.end())
            throw MlsError("NoMatchingKeyPackage: the welcome is for none of our key packages");
        auto group = Group::join(*w, {kp->keyPackage, kp->initPrivate, kp->encryptionPrivate},
                                 m_signaturePrivate);
        if (group.groupId() != groupId)
            throw MlsError("WrongGroupId: the welcome is for another group");
        if (!kp->lastResort)
            state.keyPackages.erase(kp);
        state.usedWelcomes.push_back(primitives::sha256(welcome));
        if (state.usedWelcomes.size() > ClientState::kUsedWelcomes)
            state.usedWelcomes.erase(state.usedWelcomes.begin());
        findGroup(state, groupId) = {group.state(), std::nullopt, 0};
        return group.groupId();
    });
}

EncryptedMessage MlsClient::encrypt(const Bytes &groupId, const Bytes &plaintext)
{
    return mutate([&](ClientState &state) {
        auto &entry = findGroup(state, groupId);
        Group group(entry.state);
        auto encrypted = group.encrypt(plaintext);
        entry.state = group.state();
        return EncryptedMessage{serialize(encrypted.message), group.epoch(), encrypted.generation};
    });
}

DecryptedMessage MlsClient::decrypt(const Bytes &groupId, const Bytes &ciphertext,
                                    const std::string &holdKey)
{
    return mutate([&](ClientState &state) {
        auto &entry = findGroup(state, groupId);
        const auto message = decodeMessage(ciphertext);
        Group group(entry.state);
        auto out = group.decrypt(message, toBytes(holdKey));
        entry.state = group.state();
        return DecryptedMessage{std::move(out.plaintext), std::move(out.senderKey), out.epoch};
    });
}

std::vector<std::string> MlsClient::heldKeys() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const auto &g : m_state->groups)
        for (const auto &held : g.state.heldKeys)
            out.push_back(text(held.mark));
    return out;
}

void MlsClient::dropHeldKeys(const std::vector<std::string> &keys)
{
    std::vector<Bytes> marks;
    for (const auto &k : keys)
        marks.push_back(toBytes(k));
    mutate([&](ClientState &state) {
        for (auto &g : state.groups) {
            Group group(std::move(g.state));
            group.releaseHeld(marks);
            g.state = group.state();
        }
    });
}

std::uint64_t MlsClient::epochOf(const Bytes &groupId) const
{
    std::lock_guard lock(m_mutex);
    return findGroup(*m_state, groupId).state.context.epoch;
}

std::vector<Bytes> MlsClient::groupIds() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Bytes> out;
    for (const auto &g : m_state->groups)
        out.push_back(g.state.context.groupId);
    return out;
}

std::vector<Bytes> MlsClient::leavesOf(const Bytes &groupId) const
{
    std::lock_guard lock(m_mutex);
    return Group(findGroup(*m_state, groupId).state).memberSignatureKeys();
}

void MlsClient::forgetGroup(const Bytes &groupId)
{
    mutate([&](ClientState &state) {
        findGroup(state, groupId);
        std::erase_if(state.groups,
                      [&](const GroupEntry &g) { return g.state.context.groupId == groupId; });
    });
}

// Sealed items are not RFC 9420 structures: the AEAD key comes from the MLS exporter of the
// sealing epoch (with the optional extra key as exporter context), and the sender signs the
// ciphertext with its leaf key so a receiver learns which member sealed it.
SealedItem MlsClient::sealReceipt(const Bytes &groupId, const Bytes &plaintext,
                                  const std::optional<Bytes> &extraKey)
{
    std::lock_guard lock(m_mutex);
    const Group group(findGroup(*m_state, groupId).state);
    if (!group.isMember())
        throw MlsError("not a member of the group");
    const auto &suite = group.suite();
    const auto epoch = group.epoch();
    const auto key =
        group.exporter(epoch, kSealedLabel, extraKey.value_or(Bytes{}), suite.aeadKeySize());
    SealedWire wire;
    wire.nonce = primitives::randomBytes(suite.aeadNonceSize());
    wire.ciphertext = suite.seal(key, wire.nonce, serializeAll(groupId, epoch), plaintext);
    wire.signature = suite.signWithLabel(m_signaturePrivate, kSealedSignatureLabel,
                                         serializeAll(groupId, epoch, wire.nonce, wire.ciphertext));
    return {serialize(wire), epoch};
}

Bytes MlsClient::openSealed(const Bytes &groupId, const Bytes &senderKey, std::uint64_t sealEpoch,
                            const Bytes &sealed, const std::optional<Bytes> &extraKey) const
{
    std::lock_guard lock(m_mutex);
    const Group group(findGroup(*m_state, groupId).state);
    const auto &suite = group.suite();
    if (group.wasMember(sealEpoch, senderKey) == false)
        throw MlsError("UnknownMember: the sender was not a member at that epoch");
    const auto key =
        group.exporter(sealEpoch, kSealedLabel, extraKey.value_or(Bytes{}), suite.aeadKeySize());
    const auto wire = deserialize<SealedWire>(sealed);
    if (!suite.verifyWithLabel(senderKey, kSealedSignatureLabel,
                               serializeAll(groupId, sealEpoch, wire.nonce, wire.ciphertext),
                               wire.signature))
        throw MlsError("InvalidSignature: sealed item signature");
    return suite.open(key, wire.nonce, serializeAll(groupId, sealEpoch), wire.ciphertext);
}

Bytes MlsClient::openSealedReceipt(const Bytes &groupId, const Bytes &senderKey,
                                   std::uint64_t sealEpoch, const Bytes &sealed,
                                   const std::optional<Bytes> &extraKey) const
{
    return openSealed(groupId, senderKey, sealEpoch, sealed, extraKey);
}

Bytes MlsClient::openSealedPlace(const Bytes &groupId, const Bytes &senderKey,
                                 std::uint64_t sealEpoch, const Bytes &sealed) const
{
    return openSealed(groupId, senderKey, sealEpoch, sealed, std::nullopt);
}

} // namespace kiveta::mls
