/*
 * Holds one member's state of an MLS group and moves it from epoch to epoch. create and join build
 * a first state; commit and applyCommit work on a copy of the tree and, while the member stays in
 * the group, finish in advance, which derives the next epoch's secrets and returns a new Group.
 * cacheProposal, encrypt, decrypt and releaseHeld change the live state in place, and the opening
 * methods store a stepped secret tree only after their checks pass. Limited lists of past epochs
 * and exporter secrets serve late messages and exports, and mergeStaged brings a staged state up
 * to date with the live one.
 */
#include "group.h"

#include "codec.h"
#include "crypto_primitives.h"
#include "errors.h"
#include "parallel.h"
#include "welcome.h"

#include <algorithm>
#include <set>

namespace kiveta::mls {

namespace tm = tree_math;

namespace {

// Stands in for a key schedule input that is absent, such as the PSK secret or the commit secret
// of a commit without a path.
Bytes zeros(const CipherSuite &suite)
{
    return Bytes(suite.hashSize(), 0);
}

// Drops entries from the front, so callers must append the newest at the back. With five entries
// and a count of three, the first two go.
template<class T>
void keepLast(std::vector<T> &list, std::size_t count)
{
    if (list.size() > count)
        list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(count));
}

std::string epochText(std::uint64_t epoch)
{
    return std::to_string(epoch);
}

// The new epoch's secrets from its key schedule, with a fresh secret tree over `leafCount` leaves.
void takeEpochSecrets(GroupState &s, const CipherSuite &suite, const EpochSecrets &k,
                      std::uint32_t leafCount)
{
    s.initSecret = k.initSecret;
    s.senderDataSecret = k.senderDataSecret;
    s.exporterSecret = k.exporterSecret;
    s.confirmationKey = k.confirmationKey;
    s.membershipKey = k.membershipKey;
    s.epochAuthenticator = k.epochAuthenticator;
    // The leaf count must be that of the new epoch's tree. Callers therefore run this before they
    // move the tree away.
    s.secretTree = SecretTree(suite, k.encryptionSecret, leafCount);
}

} // namespace

// Starts a group at epoch 0 with the creator alone at leaf 0. There is no commit to derive from,
// so the key schedule starts from a random init secret.
Group Group::create(const CipherSuite &suite, const Bytes &groupId, const Bytes &signaturePrivate,
                    const Credential &credential, const Lifetime &lifetime)
{
    auto encryption = suite.hpke().generateKeyPair();
    LeafNode leaf;
    leaf.encryptionKey = encryption.publicKey;
    leaf.signatureKey = suite.signaturePublicKey(signaturePrivate);
    leaf.credential = credential;
    leaf.capabilities = defaultCapabilities();
    leaf.source = LeafNodeSource::KeyPackage;
    leaf.lifetime = lifetime;
    // Signing comes after every leaf field is set, since the signature covers them. A leaf of key
    // package source is not bound to a group, hence the empty group id.
    signLeafNode(suite, leaf, signaturePrivate, {}, 0);

    GroupState s;
    s.tree.addLeaf(leaf);
    s.ownLeaf = 0;
    s.signaturePrivate = signaturePrivate;
    s.keys.set(0, std::move(encryption));
    // The leaf has to be in the tree already, because its hash goes into the context and from
    // there into every secret of the epoch.
    s.context = {ProtocolVersion::Mls10, suite.id(), groupId, 0, s.tree.treeHash(suite), {}, {}};
    const auto secrets = KeySchedule::fromInit(suite, primitives::randomBytes(suite.hashSize()),
                                               zeros(suite), zeros(suite), serialize(s.context));
    // The confirmed transcript hash is still empty, so hashing the tag alone gives the same result
    // as the concatenation in join and advance.
    const auto tag = suite.mac(secrets.confirmationKey, s.context.confirmedTranscriptHash);
    s.interimTranscriptHash = suite.hash(serialize(tag));
    takeEpochSecrets(s, suite, secrets, 1);
    return Group(std::move(s));
}

// The suite checks come first because the reference is computed with that suite's hash. The
// welcome is for this key package if any of its entries carries the same reference.
bool Group::welcomeIsFor(const Welcome &welcome, const KeyPackage &kp)
{
    if (welcome.cipherSuite != kp.cipherSuite || !CipherSuite::supported(kp.cipherSuite))
        return false;
    const auto ref = keyPackageRef(CipherSuite::get(kp.cipherSuite), kp);
    return std::any_of(welcome.secrets.begin(), welcome.secrets.end(),
                       [&](const EncryptedGroupSecrets &s) { return s.newMember == ref; });
}

// Enters a group from a welcome. The init key opens the group secrets, which open the group info;
// signature, tree and confirmation tag are then checked before a Group is returned. Any refusal
// throws, so no half-built state gets out.
Group Group::join(const Welcome &welcome, const KeyPackageBundle &bundle,
                  const Bytes &signaturePrivate,
                  const std::optional<RatchetTreeNodes> &externalTree,
                  const std::vector<ExternalPsk> &psks)
{
    const auto &kp = bundle.keyPackage;
    if (!welcomeIsFor(welcome, kp))
        throw MlsError(Refusal::NoMatchingKeyPackage,
                       "NoMatchingKeyPackage: the welcome is for none of our key packages");
    const auto &suite = CipherSuite::get(welcome.cipherSuite);
    const auto secrets = WelcomeProtection::openSecrets(suite, welcome, keyPackageRef(suite, kp),
                                                        bundle.initPrivate);

    // Keeps the welcome's order, which the combined PSK secret depends on. A PSK is looked up by
    // its pskId alone.
    std::vector<ExternalPsk> used;
    for (const auto &id : secrets->psks) {
        if (id.type != PskType::External)
            throw UnsupportedFeature("resumption PSKs");
        auto it = std::find_if(psks.begin(), psks.end(),
                               [&](const ExternalPsk &p) { return p.id.pskId == id.pskId; });
        if (it == psks.end())
            throw MlsError("welcome needs an unknown PSK");
        // Pairs the secret with the id from the welcome, not the stored one, because the welcome's
        // id carries the values that belong to this use.
        used.push_back({id, it->secret});
    }
    const auto pskSecret = KeySchedule::pskSecret(suite, used);
    const auto info =
        WelcomeProtection::openGroupInfo(suite, welcome, secrets->joinerSecret, pskSecret);
    const auto &context = info.groupContext;
    if (context.cipherSuite != suite.id() || context.version != ProtocolVersion::Mls10)
        throw MlsError("welcome group info has another suite or version");

    RatchetTree tree;
    // A tree inside the group info wins over one handed in separately. Either way it stays
    // unproven until the checks below.
    if (const auto *ext = findExtension(info.extensions, extension_type::kRatchetTree))
        tree = RatchetTree::fromNodes(deserialize<RatchetTreeNodes>(ext->data));
    else if (externalTree)
        tree = RatchetTree::fromNodes(*externalTree);
    else
        throw MlsError("welcome carries no ratchet tree");

    // The signer index comes from the welcome, so it may point at a blank or absent leaf.
    const auto *signer = tree.leaf(info.signer);
    if (!signer)
        throw MlsError(Refusal::UnknownMember,
                       "UnknownMember: group info signer is not in the tree");
    if (!WelcomeProtection::groupInfoSignatureValid(suite, info, signer->signatureKey))
        throw MlsError(Refusal::InvalidSignature, "InvalidSignature: group info signature");
    // The signed group info contains the tree hash, so this comparison ties the received tree to
    // the signature, even when the tree came from elsewhere.
    if (tree.treeHash(suite) != context.treeHash)
        throw MlsError("welcome tree does not match the group's tree hash");
    if (!tree.parentHashesValid(suite))
        throw MlsError("welcome tree has invalid parent hashes");
    const auto members = tree.memberLeaves();
    // Leaves are checked in parallel, as each check only reads the tree. Each leaf's own source is
    // passed as the expected one, since a running group mixes leaves from key packages, updates
    // and commits.
    parallelFor(members.size(), [&](std::size_t i) {
        const auto &node = *tree.leaf(members[i]);
        validateLeafNode(suite, tree, node, node.source, context.groupId, members[i],
                         context.extensions);
    });
    // The welcome does not state the joiner's position, so it is found by the key package's leaf.
    const auto own = tree.findLeaf(kp.leafNode);
    if (!own)
        throw MlsError("welcome tree does not contain our key package's leaf");

    GroupState s;
    s.context = context;
    s.ownLeaf = *own;
    s.signaturePrivate = signaturePrivate;
    // Keys are stored by node index, not leaf index. Leaf i is node 2i, so leaf 3 has its key at
    // node 6; in create, leaf 0 and node 0 coincide.
    s.keys.set(tm::leafNode(*own), {bundle.encryptionPrivate, kp.leafNode.encryptionKey});
    // The inviter sends the secret of the lowest node above both itself and the joiner. For leaves
    // 0 and 1 that is node 1. The joiner derives the private keys from there up to the root and
    // learns none below.
    if (secrets->pathSecret) {
        const auto ancestor = tm::commonAncestor(tm::leafNode(*own), tm::leafNode(info.signer));
        TreeKem::deriveFrom(suite, tree, info.signer, ancestor, secrets->pathSecret->pathSecret,
                            s.keys);
    }
    // A joiner starts from the joiner secret because it has no init secret of the previous epoch.
    const auto k =
        KeySchedule::fromJoiner(suite, secrets->joinerSecret, pskSecret, serialize(context));
    // A matching tag shows that the secrets derived here equal the ones the committer derived.
    if (!equalConstantTime(suite.mac(k.confirmationKey, context.confirmedTranscriptHash),
                           info.confirmationTag))
        throw MlsError("welcome confirmation tag does not verify");
    // The same formula as in advance; with another value, the next commit's transcript hash would
    // differ from the other members'.
    s.interimTranscriptHash =
        suite.hash(concat(context.confirmedTranscriptHash, serialize(info.confirmationTag)));
    takeEpochSecrets(s, suite, k, tree.leafCount());
    s.tree = std::move(tree);
    return Group(std::move(s));
}

// Blank leaves are left out, so a position in the result is not a leaf index.
std::vector<Bytes> Group::memberSignatureKeys() const
{
    std::vector<Bytes> out;
    for (auto leaf : m_state.tree.memberLeaves())
        out.push_back(m_state.tree.leaf(leaf)->signatureKey);
    return out;
}

// Gives the first leaf with this key, or nullopt if no current member has it.
std::optional<LeafIndex> Group::leafOf(const Bytes &signatureKey) const
{
    for (auto leaf : m_state.tree.memberLeaves())
        if (m_state.tree.leaf(leaf)->signatureKey == signatureKey)
            return leaf;
    return std::nullopt;
}

// Keeps what a late message needs: context, sender data secret, secret tree and signature keys.
// The keys lie flat in leaf order, so with 32-byte keys leaf 3 takes bytes 96 to 127.
PastEpoch Group::snapshot(const GroupState &state)
{
    PastEpoch past{state.context.epoch,
                   serialize(state.context),
                   state.senderDataSecret,
                   state.secretTree,
                   {}};
    for (LeafIndex i = 0; i < state.tree.leafCount(); ++i) {
        const auto *leaf = state.tree.leaf(i);
        static const Bytes kBlank(kSignatureKeySize, 0);
        // Every leaf must fill exactly one slot, or the offsets of later leaves would shift. A
        // blank leaf, or a key of another length, becomes a slot of zeros.
        const auto &key =
            leaf && leaf->signatureKey.size() == kSignatureKeySize ? leaf->signatureKey : kBlank;
        past.signatureKeys.insert(past.signatureKeys.end(), key.begin(), key.end());
    }
    return past;
}

// Between staging and merging, the live group may have decrypted messages, which steps its
// ratchets and adds or releases held keys. Past epochs and held keys are therefore taken from the
// live state again, replacing what advance copied when the commit was staged.
GroupState Group::mergeStaged(const GroupState &live, GroupState next)
{
    next.pastEpochs = live.pastEpochs;
    next.pastEpochs.push_back(snapshot(live));
    keepLast(next.pastEpochs, kPastEpochs);
    next.heldKeys = live.heldKeys;
    return next;
}

// Derives the next epoch from a commit, with `tree` already changed by it. The current state stays
// as it is, so a throw loses nothing. For an own commit the confirmation tag is written into
// `commit`; for a received one it is checked.
Group Group::advance(AuthenticatedContent &commit, RatchetTree tree, NodeKeys keys,
                     const Bytes &commitSecret, bool ownCommit, Bytes *joinerSecret) const
{
    const auto &suite = this->suite();
    // Everything but the tree, the secret tree and the proposals carries over; those three are
    // replaced, so they are not copied (the tree is the bulk of a large group's state).
    GroupState next;
    next.context = m_state.context;
    next.ownLeaf = m_state.ownLeaf;
    next.member = m_state.member;
    next.signaturePrivate = m_state.signaturePrivate;
    next.pastEpochs = m_state.pastEpochs;
    next.pastExporters = m_state.pastExporters;
    next.heldKeys = m_state.heldKeys;
    // Taken from the current state, whose secrets can still open messages of the epoch being left.
    next.pastEpochs.push_back(snapshot(m_state));
    keepLast(next.pastEpochs, kPastEpochs);
    next.pastExporters.push_back({epoch(), m_state.exporterSecret});
    keepLast(next.pastExporters, kPastExporters);

    // Leaves out the confirmation tag, which is itself computed from the hash of this input.
    const auto input = serializeAll(commit.wireFormat, commit.content, commit.auth.signature);
    // Epoch, tree hash and transcript hash must all be set before the key schedule runs, because
    // it takes in the serialized context.
    next.context.epoch = epoch() + 1;
    next.context.treeHash = tree.treeHash(suite);
    next.context.confirmedTranscriptHash = suite.hash(concat(m_state.interimTranscriptHash, input));
    const auto k = KeySchedule::fromInit(suite, m_state.initSecret, commitSecret, zeros(suite),
                                         serialize(next.context));
    const auto tag = suite.mac(k.confirmationKey, next.context.confirmedTranscriptHash);
    if (ownCommit)
        commit.auth.confirmationTag = tag;
    else if (!equalConstantTime(tag, commit.auth.confirmationTag))
        throw MlsError(Refusal::InvalidSignature,
                       "InvalidSignature: commit confirmation tag does not verify");
    // Only a commit that invites someone has a use for this secret; applyCommit passes null.
    if (joinerSecret)
        *joinerSecret = k.joinerSecret;
    next.interimTranscriptHash =
        suite.hash(concat(next.context.confirmedTranscriptHash, serialize(tag)));
    takeEpochSecrets(next, suite, k, tree.leafCount());
    // Prunes against the new tree, so this has to come before the tree is moved.
    keys.prune(tree);
    next.keys = std::move(keys);
    next.tree = std::move(tree);
    return Group(std::move(next));
}

// Builds the commit, its next state and, if there are adds, a welcome, without changing this
// group. The caller gets them together as a StagedCommit.
StagedCommit Group::commit(const std::vector<VerifiedKeyPackage> &adds,
                           const std::vector<LeafIndex> &removes) const
{
    if (!isMember())
        throw MlsError("not a member of the group");
    const auto &suite = this->suite();
    auto tree = m_state.tree;
    Commit commit;
    for (auto leaf : removes) {
        // A member cannot commit its own removal, and a blank leaf has nobody to remove.
        if (leaf == ownLeaf() || !tree.leaf(leaf))
            throw MlsError(Refusal::UnknownMember,
                           "UnknownMember: cannot remove leaf " + std::to_string(leaf));
        commit.proposals.push_back({Proposal{RemoveProposal{leaf}}});
    }
    // Removes come before adds, as in applyCommit, so a joiner can take a freed leaf. Another
    // order could place joiners differently and give receivers another tree hash.
    for (auto leaf : removes)
        tree.removeLeaf(leaf);
    std::set<LeafIndex> joiners;
    std::vector<LeafIndex> joinerLeaves;
    for (const auto &add : adds) {
        const auto &kp = add.keyPackage();
        if (kp.cipherSuite != suite.id())
            throw MlsError("key package is for another cipher suite");
        // Checked against the tree with the removes applied and earlier joiners already added, so
        // each leaf is judged in the state it enters.
        validateLeafNode(suite, tree, kp.leafNode, LeafNodeSource::KeyPackage, {}, 0,
                         m_state.context.extensions, true);
        commit.proposals.push_back({Proposal{AddProposal{kp}}});
        const auto leaf = tree.addLeaf(kp.leafNode);
        joiners.insert(leaf);
        // Runs parallel to `adds`: entry i is the leaf of key package i, which the welcome below
        // relies on.
        joinerLeaves.push_back(leaf);
    }

    // Puts fresh keys on the committer's path in the working tree. The old leaf is read from
    // m_state.tree, which is unchanged.
    const auto own = TreeKem::makePath(suite, tree, ownLeaf(), *m_state.tree.leaf(ownLeaf()),
                                       m_state.signaturePrivate, groupId());
    // Path secrets are encrypted under a context with the new epoch and tree hash but the old
    // transcript hash. The new transcript hash covers the signed commit, which contains this path,
    // so it cannot exist yet. applyCommit builds the same context.
    auto provisional = m_state.context;
    provisional.epoch = epoch() + 1;
    provisional.treeHash = tree.treeHash(suite);
    // Joiners are excluded here, as they receive their path secret in the welcome.
    commit.path =
        TreeKem::encryptPath(suite, tree, ownLeaf(), own, serialize(provisional), joiners);

    const auto contextBytes = serialize(m_state.context);
    FramedContent content{groupId(), epoch(), {SenderType::Member, ownLeaf()}, {}, commit};
    // Signed under the current epoch's context, since receivers verify the commit before they move
    // on.
    auto signedCommit = Framing::sign(suite, WireFormat::PublicMessage, std::move(content),
                                      m_state.signaturePrivate, contextBytes);
    Bytes joinerSecret;
    // Must run before toPublic, because it fills in the confirmation tag that the membership tag
    // covers. The tree is passed as a copy, as the welcome still needs it.
    auto next = advance(signedCommit, tree, own.keys, own.commitSecret, true, &joinerSecret);
    StagedCommit staged{
        MlsMessage{ProtocolVersion::Mls10,
                   Framing::toPublic(suite, signedCommit, m_state.membershipKey, contextBytes)},
        std::nullopt, std::move(next)};

    if (!adds.empty()) {
        GroupInfo info;
        // Taken from the next state: joiners start in the new epoch and do not see the current
        // one.
        info.groupContext = staged.next.m_state.context;
        info.extensions.push_back({extension_type::kRatchetTree, serialize(tree.toNodes())});
        info.confirmationTag = signedCommit.auth.confirmationTag;
        info.signer = ownLeaf();
        WelcomeProtection::signGroupInfo(suite, info, m_state.signaturePrivate);
        const auto path = tree.filteredDirectPath(ownLeaf());
        std::vector<WelcomeProtection::Recipient> recipients;
        for (std::size_t i = 0; i < adds.size(); ++i) {
            const auto ancestor =
                tm::commonAncestor(tm::leafNode(ownLeaf()), tm::leafNode(joinerLeaves[i]));
            GroupSecrets secrets{joinerSecret, std::nullopt, {}};
            // Finds the path secret at the node where joiner and committer meet. With four
            // occupied leaves and the committer at leaf 0, the path is nodes 1 and 3; a joiner at
            // leaf 2 meets it at node 3, so p is 1 and only that secret is sent.
            for (std::size_t p = 0; p < path.size(); ++p)
                if (path[p].node == ancestor)
                    secrets.pathSecret = PathSecret{own.pathSecrets[p]};
            const auto &kp = adds[i].keyPackage();
            recipients.push_back({keyPackageRef(suite, kp), kp.initKey, std::move(secrets)});
        }
        // Zeros as the PSK secret, matching the key schedule call in advance.
        staged.welcome =
            WelcomeProtection::seal(suite, info, joinerSecret, zeros(suite), recipients);
    }
    return staged;
}

// Checks the framing and removes the protection but leaves the signature to openVerifiedHandshake.
// The ratchet step for a private message happens in `secrets`, which belongs to the caller, so a
// failure leaves the live tree alone.
AuthenticatedContent Group::openHandshake(const MlsMessage &message, SecretTree &secrets) const
{
    const auto &suite = this->suite();
    const auto contextBytes = serialize(m_state.context);
    // Handshake messages count only in the current epoch, whereas decrypt also accepts application
    // messages of kept past epochs.
    auto checkEpoch = [&](const Bytes &id, std::uint64_t e) {
        if (id != groupId())
            throw MlsError(Refusal::WrongGroupId, "WrongGroupId: message is for another group");
        if (e != epoch())
            throw MlsError(Refusal::WrongEpoch, "WrongEpoch: handshake message of epoch " +
                                                    epochText(e) + ", group is at epoch " +
                                                    epochText(epoch()));
    };
    if (const auto *pub = std::get_if<PublicMessage>(&message.body)) {
        checkEpoch(pub->content.groupId, pub->content.epoch);
        if (pub->content.sender.type != SenderType::Member)
            throw UnsupportedFeature("external and new-member senders");
        // The index comes from the message, so the leaf may be blank or absent.
        if (!m_state.tree.leaf(pub->content.sender.index))
            throw MlsError(Refusal::UnknownMember, "UnknownMember: sender leaf " +
                                                       std::to_string(pub->content.sender.index));
        if (pub->content.contentType() == ContentType::Application)
            throw MlsError(Refusal::MalformedMessage,
                           "malformed message: application data in a public message");
        return Framing::fromPublic(suite, *pub, m_state.membershipKey, contextBytes);
    }
    const auto *priv = std::get_if<PrivateMessage>(&message.body);
    if (!priv)
        throw MlsError(Refusal::MalformedMessage, "malformed message: not a group message");
    checkEpoch(priv->groupId, priv->epoch);
    if (priv->contentType == ContentType::Application)
        throw MlsError("expected a handshake message");
    const auto senderData = Framing::decryptSenderData(suite, *priv, m_state.senderDataSecret);
    // Checked before a key is drawn for that leaf.
    if (!m_state.tree.leaf(senderData.leafIndex))
        throw MlsError(Refusal::UnknownMember,
                       "UnknownMember: sender leaf " + std::to_string(senderData.leafIndex));
    const auto key = secrets.take(suite, senderData.leafIndex, SecretTree::Kind::Handshake,
                                  senderData.generation);
    return Framing::decryptContent(suite, *priv, senderData, key);
}

// Opens the message, checks its type, then verifies it with the sender's key from the current
// tree. `what` only fills the error texts: "commit" gives "expected a commit".
VerifiedContent Group::openVerifiedHandshake(const MlsMessage &message, SecretTree &secrets,
                                             ContentType expected, const std::string &what) const
{
    auto content = openHandshake(message, secrets);
    if (content.content.contentType() != expected)
        throw MlsError("expected a " + what);
    const auto *leaf = m_state.tree.leaf(content.content.sender.index);
    if (!leaf)
        throw MlsError(Refusal::UnknownMember, "UnknownMember: " + what + " sender");
    return Framing::verify(suite(), std::move(content), leaf->signatureKey,
                           serialize(m_state.context));
}

// Judges a proposal on its own against the current tree and throws if it is refused. Conflicts
// between proposals of one commit are left to applyCommit. `sender` matters for updates, which
// replace the sender's own leaf.
void Group::validateProposal(const Proposal &proposal, LeafIndex sender) const
{
    const auto &suite = this->suite();
    switch (proposal.type()) {
    case ProposalType::Add: {
        const auto &kp = std::get<AddProposal>(proposal.value).keyPackage;
        verifyKeyPackage(kp, std::nullopt);
        if (kp.cipherSuite != suite.id())
            throw MlsError("added key package is for another cipher suite");
        break;
    }
    case ProposalType::Update:
        validateLeafNode(suite, m_state.tree, std::get<UpdateProposal>(proposal.value).leafNode,
                         LeafNodeSource::Update, groupId(), sender, m_state.context.extensions);
        break;
    case ProposalType::Remove:
        if (!m_state.tree.leaf(std::get<RemoveProposal>(proposal.value).removed))
            throw MlsError(Refusal::UnknownMember,
                           "UnknownMember: remove of a blank or absent leaf");
        break;
    case ProposalType::PreSharedKey:
        throw UnsupportedFeature("PSK proposals");
    case ProposalType::ReInit:
        throw UnsupportedFeature("ReInit proposals");
    case ProposalType::ExternalInit:
        throw UnsupportedFeature("external joins");
    case ProposalType::GroupContextExtensions:
        throw UnsupportedFeature("group context extension changes");
    }
}

void Group::cacheProposal(const MlsMessage &message)
{
    // Work on a copy: if opening, the signature or validation fails, the live ratchets have not
    // moved and the message can be tried again.
    auto secrets = m_state.secretTree;
    const auto verified =
        openVerifiedHandshake(message, secrets, ContentType::Proposal, "proposal");
    const auto sender = verified.content().sender.index;
    const auto &proposal = std::get<Proposal>(verified.content().content);
    validateProposal(proposal, sender);
    // A later commit names the proposal by this hash, which covers the whole signed message and
    // not just the proposal.
    const auto ref = suite().refHash("MLS 1.0 Proposal Reference", serialize(verified.value()));
    m_state.secretTree = std::move(secrets);
    m_state.proposals.push_back({ref, proposal, sender});
}

// Turns a commit's entries into proposals with their senders, in commit order. Inline ones count
// as the committer's; referenced ones keep their original sender, which decides whose leaf an
// update replaces.
std::vector<Group::ResolvedProposal> Group::resolve(const Commit &commit, LeafIndex committer) const
{
    std::vector<const Proposal *> inlined;
    for (const auto &entry : commit.proposals)
        if (const auto *p = std::get_if<Proposal>(&entry.value))
            inlined.push_back(p);
    // Only inline proposals need checking here, as referenced ones were validated by cacheProposal
    // in this same epoch.
    parallelFor(inlined.size(), [&](std::size_t i) { validateProposal(*inlined[i], committer); });

    std::vector<ResolvedProposal> out;
    for (const auto &entry : commit.proposals) {
        if (const auto *inline_ = std::get_if<Proposal>(&entry.value)) {
            out.push_back({*inline_, committer});
            continue;
        }
        // An entry that is not inline holds a reference. If the proposal was not cached first, the
        // commit is refused.
        const auto &ref = std::get<Bytes>(entry.value);
        auto it = std::find_if(m_state.proposals.begin(), m_state.proposals.end(),
                               [&](const CachedProposal &p) { return p.ref == ref; });
        if (it == m_state.proposals.end())
            throw MlsError("commit refers to an unknown proposal");
        out.push_back({it->proposal, it->sender});
    }
    return out;
}

// Applies another member's commit and returns the resulting group. This one stays unchanged, even
// on success, so the caller decides when to replace it.
Group Group::applyCommit(const MlsMessage &message) const
{
    if (!isMember())
        throw MlsError("not a member of the group");
    const auto &suite = this->suite();
    // A scratch copy for opening the commit. It is dropped afterwards, since the next epoch gets a
    // secret tree of its own.
    auto secrets = m_state.secretTree;
    auto verified = openVerifiedHandshake(message, secrets, ContentType::Commit, "commit");
    const auto committer = verified.content().sender.index;
    const auto &commit = std::get<Commit>(verified.content().content);

    const auto proposals = resolve(commit, committer);
    auto tree = m_state.tree;
    std::set<LeafIndex> updated, removed;
    // A commit needs a path if it is empty or has an update or a remove. One with only adds may go
    // without.
    bool pathRequired = proposals.empty();
    for (const auto &p : proposals) {
        if (const auto *u = std::get_if<UpdateProposal>(&p.proposal.value)) {
            // The committer's own leaf is renewed by the path, not by an update, and a second
            // update from the same sender is refused.
            if (p.sender == committer || !updated.insert(p.sender).second)
                throw MlsError("invalid update proposal in commit");
            tree.setLeaf(p.sender, u->leafNode);
            // The nodes above the leaf hold keys from before the update, so they are cleared until
            // a path sets new ones.
            tree.blankPath(p.sender);
            pathRequired = true;
        }
    }
    for (const auto &p : proposals) {
        if (const auto *r = std::get_if<RemoveProposal>(&p.proposal.value)) {
            // Refuses removing the committer, a leaf updated in this commit, a leaf already
            // removed by it, or a blank leaf.
            if (r->removed == committer || updated.count(r->removed) ||
                !removed.insert(r->removed).second || !tree.leaf(r->removed))
                throw MlsError("invalid remove proposal in commit");
            tree.removeLeaf(r->removed);
            pathRequired = true;
        }
    }
    // Adds come last, so joiners find the same free leaves as in the committer's tree.
    std::set<LeafIndex> joiners;
    for (const auto &p : proposals) {
        if (const auto *a = std::get_if<AddProposal>(&p.proposal.value)) {
            // The key package's signatures were checked with the proposal.
            validateLeafNode(suite, tree, a->keyPackage.leafNode, LeafNodeSource::KeyPackage, {}, 0,
                             m_state.context.extensions, true);
            const auto leaf = tree.addLeaf(a->keyPackage.leafNode);
            joiners.insert(leaf);
        }
    }
    if (pathRequired && !commit.path)
        throw MlsError("commit without the update path it needs");

    auto keys = m_state.keys;
    // Stays zero when the commit has no path.
    auto commitSecret = zeros(suite);
    const bool stillMember = !removed.count(ownLeaf());
    if (commit.path) {
        validateLeafNode(suite, tree, commit.path->leafNode, LeafNodeSource::Commit, groupId(),
                         committer, m_state.context.extensions);
        // Merged before the tree hash is taken below, because the committer encrypted under a
        // context with its new path in the tree.
        TreeKem::mergePath(suite, tree, committer, *commit.path);
        if (stillMember) {
            auto provisional = m_state.context;
            provisional.epoch = epoch() + 1;
            provisional.treeHash = tree.treeHash(suite);
            auto decrypted = TreeKem::decryptPath(suite, tree, committer, ownLeaf(), keys,
                                                  *commit.path, serialize(provisional), joiners);
            commitSecret = std::move(decrypted.commitSecret);
            // Adds the new path keys to the ones already held; advance later prunes them against
            // the new tree.
            for (auto &k : decrypted.keys.keys)
                keys.set(k.node, {std::move(k.privateKey), std::move(k.publicKey)});
        }
    }
    // A removed member cannot derive the new epoch, so advance is skipped and the epoch number is
    // raised by hand. Node keys, secret tree and proposals are cleared. Held keys stay and can
    // still reopen their messages, and past exporter secrets remain available.
    if (!stillMember) {
        GroupState left = m_state;
        left.member = 0;
        left.context.epoch = epoch() + 1;
        left.tree = std::move(tree);
        left.keys = {};
        left.secretTree = {};
        left.proposals.clear();
        return Group(std::move(left));
    }
    // advance needs a commit it may write to, while the verified one is read-only.
    auto value = verified.value();
    return advance(value, std::move(tree), std::move(keys), commitSecret, false, nullptr);
}

// Each call steps this member's application ratchet, so each message gets its own key. The
// generation is returned with the message.
EncryptedApplication Group::encrypt(const Bytes &plaintext)
{
    if (!isMember())
        throw MlsError("not a member of the group");
    const auto &suite = this->suite();
    FramedContent content{groupId(), epoch(), {SenderType::Member, ownLeaf()}, {}, plaintext};
    const auto signedContent = Framing::sign(suite, WireFormat::PrivateMessage, std::move(content),
                                             m_state.signaturePrivate, serialize(m_state.context));
    const auto key = m_state.secretTree.next(suite, ownLeaf(), SecretTree::Kind::Application);
    // Fills the plaintext up to a multiple of kPaddingBlock. If the block were 32, a 40-byte text
    // would get 24 bytes and a 64-byte text none, thanks to the outer modulo. Only the plaintext
    // length counts, not the signature that follows it.
    const auto padding = (kPaddingBlock - plaintext.size() % kPaddingBlock) % kPaddingBlock;
    return {MlsMessage{ProtocolVersion::Mls10, Framing::encrypt(suite, signedContent, key,
                                                                m_state.senderDataSecret, padding)},
            key.generation};
}

// Looks in the current tree when `past` is null, otherwise in the snapshot. An empty result means
// there is no member at that leaf.
Bytes Group::signatureKeyAt(const PastEpoch *past, LeafIndex leaf) const
{
    if (!past) {
        const auto *node = m_state.tree.leaf(leaf);
        return node ? node->signatureKey : Bytes{};
    }
    // With 32-byte keys, leaf 2 starts at byte 64 and needs 96 bytes to be present; an index
    // beyond the snapshot gives an empty key.
    const auto offset = static_cast<std::size_t>(leaf) * kSignatureKeySize;
    if (offset + kSignatureKeySize > past->signatureKeys.size())
        return {};
    Bytes key(past->signatureKeys.begin() + static_cast<std::ptrdiff_t>(offset),
              past->signatureKeys.begin() +
                  static_cast<std::ptrdiff_t>(offset + kSignatureKeySize));
    // snapshot writes zeros for a blank leaf, so a zero slot is read back as no member.
    if (std::all_of(key.begin(), key.end(), [](std::uint8_t b) { return b == 0; }))
        return {};
    return key;
}

// Opens an application message of the current epoch or a kept past one. With a non-empty
// `holdMark`, the message key is kept so that the same message can be opened again until
// releaseHeld drops the mark.
ApplicationMessage Group::decrypt(const MlsMessage &message, const Bytes &holdMark)
{
    const auto *priv = std::get_if<PrivateMessage>(&message.body);
    if (!priv || priv->contentType != ContentType::Application)
        throw MlsError(Refusal::NotApplicationMessage, "expected an application message");
    if (priv->groupId != groupId())
        throw MlsError(Refusal::WrongGroupId, "WrongGroupId: message is for another group");
    const auto &suite = this->suite();
    // Held keys are found by the message's hash; without any, skip hashing the message.
    Bytes messageHash;
    if (!m_state.heldKeys.empty() || !holdMark.empty())
        messageHash = suite.hash(serialize(*priv));

    // Held keys are tried before the epoch checks, so a held message still opens after its epoch's
    // snapshot is gone or after this member was removed. This path steps no ratchet and adds no
    // second entry.
    for (const auto &held : m_state.heldKeys) {
        if (held.messageHash != messageHash)
            continue;
        auto content = Framing::decryptContent(suite, *priv, held.senderData, held.key);
        auto verified =
            Framing::verify(suite, std::move(content), held.signatureKey, held.groupContext);
        return {std::get<Bytes>(verified.content().content), held.signatureKey, held.epoch};
    }

    // Future epochs have no secrets here yet, and a removed member opens nothing beyond its held
    // messages.
    if (priv->epoch > epoch() || !isMember())
        throw MlsError(Refusal::WrongEpoch, "WrongEpoch: message of epoch " +
                                                epochText(priv->epoch) + ", group is at epoch " +
                                                epochText(epoch()));
    PastEpoch *past = nullptr;
    if (priv->epoch < epoch()) {
        auto it = std::find_if(m_state.pastEpochs.begin(), m_state.pastEpochs.end(),
                               [&](const PastEpoch &p) { return p.epoch == priv->epoch; });
        if (it == m_state.pastEpochs.end())
            throw MlsError(Refusal::NoPastEpochData,
                           "NoPastEpochData: no secrets left for epoch " + epochText(priv->epoch));
        past = &*it;
    }
    const auto &senderDataSecret = past ? past->senderDataSecret : m_state.senderDataSecret;
    // Another copy to work on: a forged or damaged message must not use up the key that the real
    // one needs.
    auto secrets = past ? past->secretTree : m_state.secretTree;
    const auto groupContext = past ? past->groupContext : serialize(m_state.context);

    const auto senderData = Framing::decryptSenderData(suite, *priv, senderDataSecret);
    const auto signatureKey = signatureKeyAt(past, senderData.leafIndex);
    if (signatureKey.empty())
        throw MlsError(Refusal::UnknownMember,
                       "UnknownMember: sender leaf " + std::to_string(senderData.leafIndex));
    auto key = secrets.take(suite, senderData.leafIndex, SecretTree::Kind::Application,
                            senderData.generation);
    auto content = Framing::decryptContent(suite, *priv, senderData, key);
    auto verified = Framing::verify(suite, std::move(content), signatureKey, groupContext);

    (past ? past->secretTree : m_state.secretTree) = std::move(secrets);
    // The entry holds all that a later opening needs, including context and signature key, so it
    // does not depend on the snapshot staying around.
    if (!holdMark.empty())
        m_state.heldKeys.push_back({holdMark, messageHash, senderData, std::move(key), groupContext,
                                    signatureKey, priv->epoch});
    return {std::get<Bytes>(verified.content().content), signatureKey, priv->epoch};
}

// One mark per held message, so a mark used for several messages appears several times.
std::vector<Bytes> Group::heldMarks() const
{
    std::vector<Bytes> out;
    for (const auto &held : m_state.heldKeys)
        out.push_back(held.mark);
    return out;
}

// Drops every held key with one of these marks. Marks that match nothing are ignored.
void Group::releaseHeld(const std::vector<Bytes> &marks)
{
    std::erase_if(m_state.heldKeys, [&](const HeldKey &held) {
        return std::find(marks.begin(), marks.end(), held.mark) != marks.end();
    });
}

// Derives from the secret of epoch `at`, which must be the current epoch or one still in
// pastExporters.
Bytes Group::exporter(std::uint64_t at, std::string_view label, const Bytes &context,
                      std::size_t length) const
{
    const Bytes *secret = nullptr;
    // The membership check matters after a removal: the epoch number has gone up, but
    // m_state.exporterSecret is still that of the epoch before.
    if (at == epoch() && isMember())
        secret = &m_state.exporterSecret;
    for (const auto &past : m_state.pastExporters)
        if (past.epoch == at)
            secret = &past.exporterSecret;
    if (!secret)
        throw MlsError(Refusal::NoPastEpochData,
                       "NoPastEpochData: no exporter secret for epoch " + epochText(at));
    return KeySchedule::exporter(suite(), *secret, label, context, length);
}

// Tells three cases apart: true or false for the current epoch and kept snapshots, nullopt when
// nothing is known about that epoch.
std::optional<bool> Group::wasMember(std::uint64_t at, const Bytes &signatureKey) const
{
    if (at == epoch())
        return leafOf(signatureKey).has_value();
    for (const auto &past : m_state.pastEpochs) {
        if (past.epoch != at)
            continue;
        // Walks the slots of the flat key array; 96 bytes of 32-byte keys make three leaves, 0 to
        // 2.
        for (LeafIndex leaf = 0; leaf * kSignatureKeySize < past.signatureKeys.size(); ++leaf)
            if (signatureKeyAt(&past, leaf) == signatureKey)
                return true;
        return false;
    }
    return std::nullopt;
}

} // namespace kiveta::mls
