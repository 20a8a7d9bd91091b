/*
 * Runs the operations of one device's MLS client against an in-memory ClientState and writes the
 * result through ClientStore. A public call takes m_mutex where it needs the state, finds the
 * group entry, builds a Group from it, and then either reads from that Group or puts a new state
 * back. A change follows one order: alter m_state, mark what was touched in the store, then
 * persist with an undo that reverses the memory change if the write fails. Decrypt is the
 * exception, as it only sets a deadline that the flusher thread serves. Our own commits are staged
 * beside the live epoch and take effect only when merged. Private helpers that use m_state expect
 * the mutex to be held already, since it is not recursive.
 */
#include "mls_client.h"

#include "client_state.h"
#include "client_store.h"
#include "codec.h"
#include "crypto_primitives.h"
#include "errors.h"
#include "group.h"
#include "key_package.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace kiveta::mls {

namespace {

constexpr std::size_t kGroupIdSize = 16;
// Sealing and opening must use the same two labels: one feeds the exporter and the other the
// signature. Changing either makes items that are already sealed impossible to open.
constexpr std::string_view kSealedLabel = "kiveta sealed item";
constexpr std::string_view kSealedSignatureLabel = "KivetaSealedItem";

// Key package and leaf lifetimes are in seconds, while lastSelfUpdateAt is in milliseconds, so the
// two clocks must not be mixed. Both are wall time because the values outlive the process; the
// flush deadline uses steady_clock instead, so setting the system clock does not move it.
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
    // The length is checked first because HKDF accepts input of any length and would turn a wrong
    // seed into a valid but different key.
    if (seed.size() != MlsClient::kSeedSize)
        throw MlsError("identity seed must be 16 bytes");
    // Both strings are part of the derivation, so changing either gives the device a new signature
    // key that its existing groups do not know.
    const auto prk = primitives::hkdfExtract(toBytes("kiveta mls signature key"), seed);
    return primitives::hkdfExpand(prk, toBytes("ed25519"), 32);
}

// The credential's identity is the signature public key itself, so it names the device by nothing
// but that key.
Credential credentialFor(const Bytes &signaturePublic)
{
    return Credential{CredentialType::Basic, signaturePublic, {}};
}

MlsMessage decodeMessage(const Bytes &bytes)
{
    return deserialize<MlsMessage>(bytes);
}

// Returns a reference into the groups vector. It holds only while the mutex is held and no entry
// is added or erased. Const methods can use it too, because the constness of m_state does not
// reach the object it points to.
GroupEntry &findGroup(ClientState &state, const Bytes &groupId)
{
    for (auto &g : state.groups)
        if (g.state.context.groupId == groupId)
            return g;
    throw MlsError(Refusal::GroupNotFound, "group not found");
}

std::string text(const Bytes &b)
{
    return std::string(b.begin(), b.end());
}

// What a sealed item carries. The group id and sealing epoch are not in it, so the receiver must
// be told the epoch separately, which is why SealedItem returns it next to the bytes.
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
    return std::make_unique<MlsClient>(identitySeed, statePath, stateKey);
}

// Members are initialised in the order the class declares them. The store must exist before the
// state is taken from it, and the thread is declared last because runFlusher uses the mutex,
// store, state and condition variable as soon as it starts.
MlsClient::MlsClient(const Bytes &identitySeed, const std::string &statePath, const Bytes &stateKey)
    : m_signaturePrivate(signatureKeyFromSeed(identitySeed))
    , m_store(std::make_unique<ClientStore>(statePath, stateKey))
    , m_state(std::make_unique<ClientState>(m_store->takeLoaded()))
    , m_flusher(&MlsClient::runFlusher, this)
{}

MlsClient::~MlsClient()
{
    {
        // The flag is set under the mutex so that the flusher cannot check it, miss the change and
        // then sleep through the notification.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // The thread must have ended before the last flush, which runs without the lock. runFlusher
    // itself leaves its loop without writing, so what is still deferred is written here.
    m_flusher.join();
    // A failure here loses only decrypt advances, as a crash would: they are derived again.
    try {
        m_store->flush(*m_state);
    } catch (const std::exception &) {
    }
}

// Call with the mutex held, after changing m_state and marking the touched parts. The undo runs
// only on a failed write, still under the same lock, so it may rely on nothing else having moved
// in between.
template<class Undo>
void MlsClient::persist(Undo &&undo)
{
    try {
        m_store->flush(*m_state);
    } catch (...) {
        undo();
        throw;
    }
    // Reached only after a successful write, which also covered the deferred decrypts. After a
    // failure the deadline stays set and the flusher tries them again.
    m_deferredSince.reset();
}

// Only the first deferred decrypt sets the time, so a steady stream cannot push the write back.
// With decrypts at 0, 100 and 200 ms, the write falls due at 250 ms, not at 450 ms.
void MlsClient::deferWrite()
{
    if (m_deferredSince)
        return;
    m_deferredSince = std::chrono::steady_clock::now();
    // With nothing deferred the flusher waits without a timeout, so it has to be woken to learn of
    // the new deadline.
    m_wake.notify_one();
}

// Writes what decrypts left unwritten once kFlushDelay has passed since the first of them. A
// failed write stays pending: it is tried again after another delay, and the next call that
// must write reports the failure to its caller.
void MlsClient::runFlusher()
{
    // The lock is held during the flush, so no call changes the state while it is written. Only
    // the waits release it.
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // Each wait is followed by a fresh look at the conditions: a wakeup may be spurious, the
        // client may be stopping, or a durable call may have written everything and cleared the
        // deadline meanwhile.
        if (!m_deferredSince) {
            m_wake.wait(lock);
            continue;
        }
        const auto due = *m_deferredSince + kFlushDelay;
        if (std::chrono::steady_clock::now() < due) {
            m_wake.wait_until(lock, due);
            continue;
        }
        try {
            m_store->flush(*m_state);
            m_deferredSince.reset();
        } catch (const std::exception &) {
            // Counting the delay from now keeps a failing write from being retried in a tight
            // loop.
            m_deferredSince = std::chrono::steady_clock::now();
        }
    }
}

// Takes no lock because the private key does not change after construction. createGroup and
// makeKeyPackage depend on this, as they call it while holding the mutex.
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
    std::lock_guard lock(m_mutex);
    const auto now = nowSeconds();
    // The lifetime starts an hour back, so a peer whose clock is somewhat behind does not see it
    // as not yet valid. With now at 1,000,000 it runs from 996,400 to 8,776,000.
    auto group = Group::create(suite, primitives::randomBytes(kGroupIdSize), m_signaturePrivate,
                               credentialFor(signaturePublicKey()),
                               {now - 3600, now + kKeyPackageLifetimeSeconds});
    // The id is read before takeState moves the group away.
    const auto id = group.groupId();
    // A new group has no pending commit, and 0 means that no self-update has been merged yet.
    m_state->groups.push_back({std::move(group).takeState(), std::nullopt, 0});
    m_store->touchGroup(id);
    // The new entry is still the last one because the lock has been held since it was added, so
    // removing the last undoes exactly this call.
    persist([&] { m_state->groups.pop_back(); });
    return id;
}

// The private keys are stored and written before the public package is returned. Otherwise a crash
// could leave a published package whose welcome this device cannot open.
Bytes MlsClient::makeKeyPackage(std::uint16_t suiteId, bool lastResort)
{
    const auto &suite = CipherSuite::get(suiteId);
    std::lock_guard lock(m_mutex);
    const auto now = nowSeconds();
    auto bundle = createKeyPackage(suite, m_signaturePrivate, credentialFor(signaturePublicKey()),
                                   {now - 3600, now + kKeyPackageLifetimeSeconds}, lastResort);
    // The flag is kept with the package because useWelcome reads it later to decide whether the
    // package survives being used.
    m_state->keyPackages.push_back({bundle.keyPackage, bundle.initPrivate, bundle.encryptionPrivate,
                                    static_cast<std::uint8_t>(lastResort ? 1 : 0)});
    m_store->touchClient();
    persist([&] { m_state->keyPackages.pop_back(); });
    return serialize(MlsMessage{ProtocolVersion::Mls10, bundle.keyPackage});
}

Bytes MlsClient::newKeyPackage(std::uint16_t suite)
{
    return makeKeyPackage(suite, false);
}

Bytes MlsClient::newLastResortKeyPackage(std::uint16_t suite)
{
    return makeKeyPackage(suite, true);
}

namespace {
// The staged next epoch of our own commit, kept as the pending commit. Its past epochs and held
// keys are taken from the live epoch when it is merged, so it keeps none of its own.
PendingCommit pendingOf(Bytes commit, Bytes welcome, bool selfUpdate, Group next)
{
    auto state = std::move(next).takeState();
    state.pastEpochs.clear();
    state.heldKeys.clear();
    return {std::move(commit), std::move(welcome), static_cast<std::uint8_t>(selfUpdate ? 1 : 0),
            std::move(state)};
}
} // namespace

// A group has at most one pending commit, so staging another replaces the earlier one, which comes
// back only if the write fails. The live epoch is untouched, and messages still use it until the
// merge.
void MlsClient::stagePending(GroupEntry &entry, PendingCommit pending)
{
    auto previous = std::move(entry.pending);
    entry.pending = std::move(pending);
    m_store->touchGroup(entry.state.context.groupId);
    persist([&] { entry.pending = std::move(previous); });
}

// Checks the whole list before staging anything, so one bad package refuses the call and leaves
// the state as it was. The group stays in its current epoch until the commit is merged by
// mergePendingCommit or comes back through applyCommit.
NewMembersCommit MlsClient::commitAdd(const Bytes &groupId,
                                      const std::vector<KeyPackageInput> &devices)
{
    std::lock_guard lock(m_mutex);
    auto &entry = findGroup(*m_state, groupId);
    if (devices.empty())
        throw MlsError("no devices to add");
    std::vector<KeyPackage> packages;
    for (const auto &device : devices) {
        const auto message = decodeMessage(device.keyPackage);
        const auto *kp = std::get_if<KeyPackage>(&message.body);
        if (!kp)
            throw MlsError(Refusal::MalformedMessage, "malformed message: not a key package");
        // Ties the package to the key the caller verified. Without this, a well-formed package of
        // some other device could be added in this one's place.
        if (kp->leafNode.signatureKey != device.signatureKey)
            throw MlsError(Refusal::SignatureKeyDiffers,
                           "key package signature key differs from the device's verified key");
        packages.push_back(*kp);
    }
    const auto adds = verifyKeyPackages(packages, nowSeconds());
    // The Group is built from the entry without moving it, unlike in encrypt, because the live
    // epoch must remain in use while the commit is pending.
    auto staged = Group(entry.state).commit(adds, {});
    // The epoch is read here because staged.next is moved away below.
    const auto epoch = staged.next.epoch();
    NewMembersCommit out{serialize(staged.message),
                         serialize(MlsMessage{ProtocolVersion::Mls10, *staged.welcome}), epoch};
    // The pending commit keeps the same bytes the caller gets, which is how applyCommit recognises
    // it later.
    stagePending(entry, pendingOf(out.commit, out.welcome, false, std::move(staged.next)));
    return out;
}

// Members are named by signature key and turned into leaf indices of the current epoch. One
// unknown key refuses the whole call rather than removing the rest.
CommitResult MlsClient::commitRemove(const Bytes &groupId, const std::vector<Bytes> &leaves)
{
    std::lock_guard lock(m_mutex);
    auto &entry = findGroup(*m_state, groupId);
    const Group group(entry.state);
    std::vector<LeafIndex> removes;
    for (const auto &key : leaves) {
        const auto leaf = group.leafOf(key);
        if (!leaf)
            throw MlsError(Refusal::UnknownMember,
                           "UnknownMember: no leaf with that signature key");
        removes.push_back(*leaf);
    }
    // An empty list must be refused, since a commit with no adds and no removes is what
    // selfUpdateCommit makes.
    if (removes.empty())
        throw MlsError("no leaves to remove");
    auto staged = group.commit({}, removes);
    CommitResult out{serialize(staged.message), staged.next.epoch()};
    stagePending(entry, pendingOf(out.commit, {}, false, std::move(staged.next)));
    return out;
}

// Commits with no proposals, which renews this device's own keys. The true flag makes the later
// merge record the time.
CommitResult MlsClient::selfUpdateCommit(const Bytes &groupId)
{
    std::lock_guard lock(m_mutex);
    auto &entry = findGroup(*m_state, groupId);
    auto staged = Group(entry.state).commit({}, {});
    CommitResult out{serialize(staged.message), staged.next.epoch()};
    stagePending(entry, pendingOf(out.commit, {}, true, std::move(staged.next)));
    return out;
}

// Time in milliseconds at which our last self-update was merged, not when it was staged. It is 0
// after creating, joining or rejoining a group.
std::uint64_t MlsClient::lastSelfUpdateAt(const Bytes &groupId) const
{
    std::lock_guard lock(m_mutex);
    return findGroup(*m_state, groupId).lastSelfUpdateAt;
}

// The epoch is the one the commit leads to: for a group at epoch 7 with a commit pending, it is 8.
std::optional<CommitResult> MlsClient::pendingCommit(const Bytes &groupId) const
{
    std::lock_guard lock(m_mutex);
    const auto &entry = findGroup(*m_state, groupId);
    if (!entry.pending)
        return std::nullopt;
    return CommitResult{entry.pending->commit, entry.pending->next.context.epoch};
}

void MlsClient::replaceGroup(GroupEntry &entry, GroupEntry next)
{
    auto previous = std::move(entry);
    entry = std::move(next);
    // The id is taken from the previous entry, and both have the same one, since a commit does not
    // change the group id.
    m_store->touchGroup(previous.state.context.groupId);
    persist([&] { entry = std::move(previous); });
}

// Shared by mergePendingCommit and applyCommit, which already hold the mutex. The live state is
// passed along with the staged one because the staged one was stored without past epochs and held
// keys. Only a self-update moves lastSelfUpdateAt; other commits carry the old value over.
void MlsClient::mergePending(GroupEntry &entry)
{
    if (!entry.pending)
        throw MlsError("no pending commit");
    GroupEntry merged{Group::mergeStaged(entry.state, entry.pending->next), std::nullopt,
                      entry.pending->selfUpdate ? nowMillis() : entry.lastSelfUpdateAt};
    replaceGroup(entry, std::move(merged));
}

void MlsClient::mergePendingCommit(const Bytes &groupId)
{
    std::lock_guard lock(m_mutex);
    mergePending(findGroup(*m_state, groupId));
}

// Drops the staged commit and stays in the current epoch. With nothing pending it changes no group
// data but still writes, which also makes deferred decrypts durable.
void MlsClient::clearPendingCommit(const Bytes &groupId)
{
    std::lock_guard lock(m_mutex);
    auto &entry = findGroup(*m_state, groupId);
    auto previous = std::move(entry.pending);
    // Moving from an optional leaves it holding a moved-from value, so it has to be reset to count
    // as empty.
    entry.pending.reset();
    m_store->touchGroup(groupId);
    persist([&] { entry.pending = std::move(previous); });
}

void MlsClient::applyCommit(const Bytes &groupId, const Bytes &commit)
{
    std::lock_guard lock(m_mutex);
    auto &entry = findGroup(*m_state, groupId);
    // Our own commit coming back is matched by its exact bytes and merged from the staged epoch,
    // instead of being processed like another member's.
    if (entry.pending && entry.pending->commit == commit) {
        mergePending(entry);
        return;
    }
    const auto message = decodeMessage(commit);
    // A refused commit throws here, before replaceGroup, so the entry and any pending commit of
    // ours stay as they were.
    auto next = Group(entry.state).applyCommit(message);
    // Another member's commit took this epoch; ours can no longer apply.
    replaceGroup(entry, {std::move(next).takeState(), std::nullopt, entry.lastSelfUpdateAt});
}

// Finds the stored key package the welcome was made for and joins with its private keys. Nothing
// is used up here; the index is handed back so that the caller can do that once its own checks
// have passed.
Group MlsClient::joinWith(const Welcome &welcome, std::size_t &keyPackage) const
{
    auto kp = std::find_if(
        m_state->keyPackages.begin(), m_state->keyPackages.end(),
        [&](const StoredKeyPackage &k) { return Group::welcomeIsFor(welcome, k.keyPackage); });
    if (kp == m_state->keyPackages.end())
        throw MlsError(Refusal::NoMatchingKeyPackage,
                       "NoMatchingKeyPackage: the welcome is for none of our key packages");
    keyPackage = static_cast<std::size_t>(kp - m_state->keyPackages.begin());
    return Group::join(welcome, {kp->keyPackage, kp->initPrivate, kp->encryptionPrivate},
                       m_signaturePrivate);
}

// Uses up the key package (unless it is a last-resort one) and remembers the welcome; returns
// what puts both back.
std::function<void()> MlsClient::useWelcome(std::size_t keyPackage, const Bytes &welcomeHash)
{
    // Both lists are copied whole so that the undo also restores their order and any hash that
    // drops out below.
    auto keyPackages = m_state->keyPackages;
    auto used = m_state->usedWelcomes;
    // A last-resort package stays, so later welcomes can still be opened with it.
    if (!m_state->keyPackages[keyPackage].lastResort)
        m_state->keyPackages.erase(m_state->keyPackages.begin() +
                                   static_cast<std::ptrdiff_t>(keyPackage));
    m_state->usedWelcomes.push_back(welcomeHash);
    // Hashes are appended, so the front is the oldest and goes first when the list is over its
    // limit.
    if (m_state->usedWelcomes.size() > ClientState::kUsedWelcomes)
        m_state->usedWelcomes.erase(m_state->usedWelcomes.begin());
    m_store->touchClient();
    // The undo moves the saved lists out of itself, so it can be run only once.
    return [this, keyPackages = std::move(keyPackages), used = std::move(used)]() mutable {
        m_state->keyPackages = std::move(keyPackages);
        m_state->usedWelcomes = std::move(used);
    };
}

// A null `replaced` means a first join. Every refusal comes before useWelcome, so a refused
// welcome neither uses up a key package nor changes a group.
Bytes MlsClient::installFromWelcome(const Bytes &welcome, GroupEntry *replaced)
{
    const auto message = decodeMessage(welcome);
    const auto *w = std::get_if<Welcome>(&message.body);
    if (!w)
        throw MlsError(Refusal::MalformedMessage, "malformed message: not a welcome");
    const auto hash = primitives::sha256(welcome);
    // A rejoin may open the welcome the group was first joined from again.
    if (!replaced && std::find(m_state->usedWelcomes.begin(), m_state->usedWelcomes.end(), hash) !=
                         m_state->usedWelcomes.end())
        throw MlsError(Refusal::WelcomeAlreadyUsed, "welcome has already been used");
    std::size_t keyPackage = 0;
    auto group = joinWith(*w, keyPackage);
    const auto id = group.groupId();
    // Checked before anything is overwritten; otherwise a welcome for another group would replace
    // this one's entry.
    if (replaced && id != replaced->state.context.groupId)
        throw MlsError(Refusal::WrongGroupId, "WrongGroupId: the welcome is for another group");
    if (!replaced &&
        std::any_of(m_state->groups.begin(), m_state->groups.end(),
                    [&](const GroupEntry &g) { return g.state.context.groupId == id; }))
        throw MlsError("group already held; rejoin it instead");
    // The used key package and the new entry go into the same persist, and a failed write reverses
    // both. Otherwise the package could be gone without the group having been joined.
    const auto undoWelcome = useWelcome(keyPackage, hash);
    GroupEntry joined{std::move(group).takeState(), std::nullopt, 0};
    if (replaced) {
        // A rejoin replaces the whole entry, so the old pending commit, held keys and self-update
        // time go with it.
        auto previous = std::move(*replaced);
        *replaced = std::move(joined);
        m_store->touchGroup(id);
        persist([&] {
            *replaced = std::move(previous);
            undoWelcome();
        });
    } else {
        m_state->groups.push_back(std::move(joined));
        m_store->touchGroup(id);
        persist([&] {
            m_state->groups.pop_back();
            undoWelcome();
        });
    }
    return id;
}

Bytes MlsClient::joinFromWelcome(const Bytes &welcome)
{
    std::lock_guard lock(m_mutex);
    return installFromWelcome(welcome, nullptr);
}

Bytes MlsClient::rejoinFromWelcome(const Bytes &groupId, const Bytes &welcome)
{
    std::lock_guard lock(m_mutex);
    // The pointer stays valid during the call because a rejoin assigns to the entry in place and
    // does not grow the vector.
    return installFromWelcome(welcome, &findGroup(*m_state, groupId));
}

// Only the secret tree of the group's current epoch is copied: it is all that encrypt changes.
EncryptedMessage MlsClient::encrypt(const Bytes &groupId, const Bytes &plaintext)
{
    std::lock_guard lock(m_mutex);
    auto &entry = findGroup(*m_state, groupId);
    const auto before = entry.state.secretTree;
    // The state is moved out to avoid a full copy, so each path, the failing one included, must
    // put it back or the entry would be left empty of its group.
    Group group(std::move(entry.state));
    EncryptedApplication encrypted;
    try {
        encrypted = group.encrypt(plaintext);
    } catch (...) {
        entry.state = std::move(group).takeState();
        // Encrypting may have advanced the tree before it failed, so the saved copy is put back.
        entry.state.secretTree = before;
        throw;
    }
    entry.state = std::move(group).takeState();
    m_store->touchSecrets(groupId, entry.state.context.epoch);
    // The advance is written before the ciphertext is returned, so a crash cannot bring back a
    // message key already used. If the write fails, the ciphertext is dropped with the throw, and
    // winding the tree back leaves no two sent messages under one key.
    persist([&] { entry.state.secretTree = before; });
    return EncryptedMessage{serialize(encrypted.message), entry.state.context.epoch,
                            encrypted.generation};
}

// Group::decrypt changes its state only once the message has opened and verified, so a refused
// message leaves the group as it was.
DecryptedMessage MlsClient::decrypt(const Bytes &groupId, const Bytes &ciphertext,
                                    const std::string &holdKey)
{
    std::lock_guard lock(m_mutex);
    auto &entry = findGroup(*m_state, groupId);
    // Decoded before the state is moved out, so a malformed message throws with the entry still
    // whole.
    const auto message = decodeMessage(ciphertext);
    Group group(std::move(entry.state));
    ApplicationMessage out;
    try {
        out = group.decrypt(message, toBytes(holdKey));
    } catch (...) {
        entry.state = std::move(group).takeState();
        throw;
    }
    entry.state = std::move(group).takeState();
    // The message's own epoch is marked, not the group's current one, because a late message
    // changes the secrets of a past epoch.
    m_store->touchSecrets(groupId, out.epoch);
    deferWrite();
    return DecryptedMessage{std::move(out.plaintext), std::move(out.senderKey), out.epoch};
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

// Drops the named keys in whichever groups hold them and ignores names that match nothing. It
// persists even when nothing matched, so that deferred decrypts are written.
void MlsClient::dropHeldKeys(const std::vector<std::string> &keys)
{
    std::vector<Bytes> marks;
    for (const auto &k : keys)
        marks.push_back(toBytes(k));
    std::lock_guard lock(m_mutex);
    std::vector<std::pair<GroupEntry *, std::vector<HeldKey>>> previous;
    for (auto &g : m_state->groups) {
        const auto held = [&](const HeldKey &h) {
            return std::find(marks.begin(), marks.end(), h.mark) != marks.end();
        };
        auto &list = g.state.heldKeys;
        if (std::none_of(list.begin(), list.end(), held))
            continue;
        // Copies the list before erasing and only for groups that lose something. The pointer to
        // the entry stays valid because no group is added or removed under this lock.
        previous.emplace_back(&g, list);
        std::erase_if(list, held);
        m_store->touchHeld(g.state.context.groupId);
    }
    // The end of a fetched page: the page's decrypts become durable here too.
    persist([&] {
        for (auto &[g, list] : previous)
            g->state.heldKeys = std::move(list);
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

// Returns signature keys, the same form commitRemove takes to name members.
std::vector<Bytes> MlsClient::leavesOf(const Bytes &groupId) const
{
    std::lock_guard lock(m_mutex);
    return Group(findGroup(*m_state, groupId).state).memberSignatureKeys();
}

void MlsClient::forgetGroup(const Bytes &groupId)
{
    std::lock_guard lock(m_mutex);
    auto &groups = m_state->groups;
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const GroupEntry &g) { return g.state.context.groupId == groupId; });
    if (it == groups.end())
        throw MlsError(Refusal::GroupNotFound, "group not found");
    // An index is kept because erasing invalidates the iterator. The undo uses it to put the group
    // back in its old place, so the order of groupIds does not change.
    const auto index = it - groups.begin();
    auto previous = std::move(*it);
    groups.erase(it);
    m_store->touchGroup(groupId);
    persist([&] { groups.insert(groups.begin() + index, std::move(previous)); });
}

// Sealed items are not RFC 9420 structures: the AEAD key comes from the MLS exporter of the
// sealing epoch (with the optional extra key as exporter context), and the sender signs the
// ciphertext with its leaf key so a receiver learns which member sealed it.
SealedItem MlsClient::sealReceipt(const Bytes &groupId, const Bytes &plaintext,
                                  const std::optional<Bytes> &extraKey)
{
    // Sealing only reads the group: the key comes from the exporter and no ratchet moves, so there
    // is nothing to persist.
    std::lock_guard lock(m_mutex);
    const Group group(findGroup(*m_state, groupId).state);
    if (!group.isMember())
        throw MlsError("not a member of the group");
    const auto &suite = group.suite();
    const auto epoch = group.epoch();
    // The opener must supply the same extra key, or none if none was used, since a different
    // context derives a different key and the item will not open.
    const auto key =
        group.exporter(epoch, kSealedLabel, extraKey.value_or(Bytes{}), suite.aeadKeySize());
    SealedWire wire;
    wire.nonce = primitives::randomBytes(suite.aeadNonceSize());
    // Group id and epoch are bound in as associated data, so the ciphertext does not open under
    // another group or epoch.
    wire.ciphertext = suite.seal(key, wire.nonce, serializeAll(groupId, epoch), plaintext);
    // The signature also covers the nonce. The order of the fields must match the one in
    // openSealed, or verification fails.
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
        throw MlsError(Refusal::UnknownMember,
                       "UnknownMember: the sender was not a member at that epoch");
    // Derived for the sealing epoch, which may be older than the current one.
    const auto key =
        group.exporter(sealEpoch, kSealedLabel, extraKey.value_or(Bytes{}), suite.aeadKeySize());
    const auto wire = deserialize<SealedWire>(sealed);
    // The signature is checked before decrypting, so no plaintext is returned for an item that
    // senderKey did not sign.
    if (!suite.verifyWithLabel(senderKey, kSealedSignatureLabel,
                               serializeAll(groupId, sealEpoch, wire.nonce, wire.ciphertext),
                               wire.signature))
        throw MlsError(Refusal::InvalidSignature, "InvalidSignature: sealed item signature");
    return suite.open(key, wire.nonce, serializeAll(groupId, sealEpoch), wire.ciphertext);
}

Bytes MlsClient::openSealedReceipt(const Bytes &groupId, const Bytes &senderKey,
                                   std::uint64_t sealEpoch, const Bytes &sealed,
                                   const std::optional<Bytes> &extraKey) const
{
    return openSealed(groupId, senderKey, sealEpoch, sealed, extraKey);
}

// Takes no extra key, so it opens only items sealed without one.
Bytes MlsClient::openSealedPlace(const Bytes &groupId, const Bytes &senderKey,
                                 std::uint64_t sealEpoch, const Bytes &sealed) const
{
    return openSealed(groupId, senderKey, sealEpoch, sealed, std::nullopt);
}

} // namespace kiveta::mls
