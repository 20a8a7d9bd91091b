/*
 * Creates, signs and checks key packages and the leaf nodes inside them. A received package passes
 * two stages, first plain comparisons of its fields and then its two signatures spread over
 * parallelFor, and only then is it wrapped as a VerifiedKeyPackage. validateLeafNode goes further
 * and holds a leaf against the group it is to enter: the group's extensions, its required
 * capabilities and the keys already in the tree. Creation runs inward out, since the package
 * signature covers the signed leaf. Failed checks surface as MlsError, those of a signature with
 * Refusal::InvalidSignature.
 */
#include "key_package.h"

#include "codec.h"
#include "errors.h"
#include "parallel.h"
#include "ratchet_tree.h"

#include <algorithm>

namespace kiveta::mls {

namespace {
bool contains(const std::vector<std::uint16_t> &list, std::uint16_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Extension and proposal types defined by RFC 9420 itself need not be advertised.
bool defaultExtension(std::uint16_t type)
{
    // The range covers types 1 to 5, so kLastResort (0x000a) falls outside it and has to be
    // advertised like any other extension.
    return type >= extension_type::kApplicationId && type <= extension_type::kExternalSenders;
}

// Decoded content of a group's required_capabilities extension. The field list follows the order
// on the wire, so reordering it would misread the three lists.
struct RequiredCapabilities
{
    std::vector<std::uint16_t> extensions;
    std::vector<std::uint16_t> proposals;
    std::vector<std::uint16_t> credentials;
    KIVETA_MLS_FIELDS(extensions, proposals, credentials)
};
} // namespace

namespace {
// Everything but the two signatures.
void checkKeyPackageFields(const KeyPackage &kp, std::optional<std::uint64_t> now)
{
    // The first failing check throws, so the message names one problem even when there are
    // several.
    if (kp.version != ProtocolVersion::Mls10)
        throw MlsError("key package: unsupported protocol version");
    // Has to hold before checkKeyPackageSignature looks the suite up with CipherSuite::get.
    if (!CipherSuite::supported(kp.cipherSuite))
        throw MlsError("key package: unsupported cipher suite " + std::to_string(kp.cipherSuite));
    const auto &leaf = kp.leafNode;
    if (leaf.source != LeafNodeSource::KeyPackage)
        throw MlsError("key package: leaf node source is not key_package");
    // The init key serves only to receive the Welcome, while the encryption key stays in use in
    // the tree, so the two must be separate keys.
    if (kp.initKey == leaf.encryptionKey)
        throw MlsError("key package: init key equals encryption key");
    if (!contains(leaf.capabilities.versions, static_cast<std::uint16_t>(ProtocolVersion::Mls10)) ||
        !contains(leaf.capabilities.cipherSuites, kp.cipherSuite))
        throw MlsError("key package: capabilities do not cover its version and suite");
    // Both ends are inclusive: with notBefore 100 and notAfter 200, a `now` of 100 or 200 passes
    // and 201 throws. Without `now` the lifetime is not looked at.
    if (now && (*now < leaf.lifetime.notBefore || *now > leaf.lifetime.notAfter))
        throw MlsError("key package: outside its lifetime");
}

// The package's own signature (even index) or its leaf node's (odd index).
void checkKeyPackageSignature(const KeyPackage &kp, bool leafSignature)
{
    const auto &suite = CipherSuite::get(kp.cipherSuite);
    // One call checks just one of the two signatures, so that each can be a parallel job of its
    // own.
    if (!leafSignature && !suite.verifyWithLabel(kp.leafNode.signatureKey, "KeyPackageTBS",
                                                 kp.toBeSigned(), kp.signature))
        throw MlsError(Refusal::InvalidSignature, "InvalidSignature: key package signature");
    // The empty group id and index 0 are unused: toBeSigned leaves both out for the key_package
    // source, which checkKeyPackageFields has already enforced.
    if (leafSignature && !leafSignatureValid(suite, kp.leafNode, {}, 0))
        throw MlsError(Refusal::InvalidSignature,
                       "InvalidSignature: key package leaf node signature");
}
} // namespace

// Runs the batch version on a list of one, so single and batch checks cannot drift apart.
VerifiedKeyPackage verifyKeyPackage(const KeyPackage &kp, std::optional<std::uint64_t> now)
{
    return std::move(verifyKeyPackages({kp}, now).front());
}

// All or nothing: one bad package throws and no result is returned for the others. Otherwise
// results keep the input order, and an empty input gives an empty result.
std::vector<VerifiedKeyPackage> verifyKeyPackages(const std::vector<KeyPackage> &kps,
                                                  std::optional<std::uint64_t> now)
{
    // The cheap checks cover the whole batch before any signature is verified, so a malformed
    // package costs no cryptography.
    for (const auto &kp : kps)
        checkKeyPackageFields(kp, now);
    // Two jobs per package: for three packages i runs from 0 to 5, and i = 3 checks the leaf
    // signature of kps[1]. The wrapping below relies on parallelFor finishing all jobs and passing
    // on what they throw.
    parallelFor(2 * kps.size(),
                [&](std::size_t i) { checkKeyPackageSignature(kps[i / 2], i % 2 == 1); });
    // The constructor is private and this function is its friend, so the wrapping has to happen
    // here, after the checks.
    std::vector<VerifiedKeyPackage> out;
    for (const auto &kp : kps)
        out.push_back(VerifiedKeyPackage(kp));
    return out;
}

// Hashes the whole serialized package, signature included, so signing the same content again may
// give a different reference.
Bytes keyPackageRef(const CipherSuite &suite, const KeyPackage &kp)
{
    return suite.refHash("MLS 1.0 KeyPackage Reference", serialize(kp));
}

// Set all other fields of the leaf first, as a later change invalidates the signature. The group
// id and index matter for update and commit leaves, binding the signature to one place in one
// group.
void signLeafNode(const CipherSuite &suite, LeafNode &leaf, const Bytes &signaturePrivate,
                  const Bytes &groupId, std::uint32_t leafIndex)
{
    leaf.signature =
        suite.signWithLabel(signaturePrivate, "LeafNodeTBS", leaf.toBeSigned(groupId, leafIndex));
}

// Reports a bad signature by returning false and leaves the throwing to its callers. The key comes
// from the leaf itself, so success proves possession of that key, not that the credential is
// genuine.
bool leafSignatureValid(const CipherSuite &suite, const LeafNode &leaf, const Bytes &groupId,
                        std::uint32_t leafIndex)
{
    return suite.verifyWithLabel(leaf.signatureKey, "LeafNodeTBS",
                                 leaf.toBeSigned(groupId, leafIndex), leaf.signature);
}

// Returns normally only when all checks pass; the tree is read, not changed. Pass
// signatureVerified as true only for a leaf whose signature was checked already, for instance by
// verifyKeyPackages.
void validateLeafNode(const CipherSuite &suite, const RatchetTree &tree, const LeafNode &leaf,
                      LeafNodeSource source, const Bytes &groupId, std::uint32_t leafIndex,
                      const std::vector<Extension> &groupExtensions, bool signatureVerified)
{
    if (leaf.source != source)
        throw MlsError("leaf node has the wrong source");
    if (!signatureVerified && !leafSignatureValid(suite, leaf, groupId, leafIndex))
        throw MlsError(Refusal::InvalidSignature, "InvalidSignature: leaf node signature");
    const auto &caps = leaf.capabilities;
    if (!contains(caps.versions, static_cast<std::uint16_t>(ProtocolVersion::Mls10)) ||
        !contains(caps.cipherSuites, suite.id()))
        throw MlsError("leaf node does not support the group's version and suite");
    // Credential types have no implied defaults, so even Basic has to be listed.
    if (!contains(caps.credentials, static_cast<std::uint16_t>(leaf.credential.type)))
        throw MlsError("leaf node does not support its own credential type");
    for (const auto &e : leaf.extensions)
        if (!defaultExtension(e.type) && !contains(caps.extensions, e.type))
            throw MlsError("leaf node uses an extension it does not advertise");
    // A member has to understand what the group context carries, so the group's extensions are
    // held against this leaf's capabilities too.
    for (const auto &e : groupExtensions)
        if (!defaultExtension(e.type) && !contains(caps.extensions, e.type))
            throw MlsError("leaf node does not support a group context extension");
    // A group without this extension demands nothing more, and the block is skipped.
    if (const auto *req = findExtension(groupExtensions, extension_type::kRequiredCapabilities)) {
        const auto required = deserialize<RequiredCapabilities>(req->data);
        for (auto e : required.extensions)
            if (!defaultExtension(e) && !contains(caps.extensions, e))
                throw MlsError("leaf node lacks a required extension");
        // Types 1 to 7 are the ProposalType values and count as supported; a required type 8 would
        // have to be listed.
        for (auto p : required.proposals)
            if (p > 7 && !contains(caps.proposals, p))
                throw MlsError("leaf node lacks a required proposal type");
        for (auto c : required.credentials)
            if (!contains(caps.credentials, c))
                throw MlsError("leaf node lacks a required credential type");
    }
    // A linear scan allocates nothing and beats building an index for the one or few leaves a
    // commit brings.
    for (LeafIndex i = 0; i < tree.leafCount(); ++i) {
        // Blank leaves come back as null. The leaf's own slot is skipped, so an update that keeps
        // its signature key does not collide with the entry it replaces.
        const auto *other = tree.leaf(i);
        if (!other || i == leafIndex)
            continue;
        if (other->encryptionKey == leaf.encryptionKey)
            throw MlsError("leaf node encryption key already in the group");
        if (other->signatureKey == leaf.signatureKey)
            throw MlsError("leaf node signature key already in the group");
    }
}

// The proposals list stays empty because the seven built-in types need no listing. An extension
// above type 5 has to be added here before leaves may use it.
Capabilities defaultCapabilities()
{
    Capabilities caps;
    caps.versions = {static_cast<std::uint16_t>(ProtocolVersion::Mls10)};
    // A package created for a suite missing from this list would be refused by
    // checkKeyPackageFields.
    caps.cipherSuites = {CipherSuite::kAes128Gcm, CipherSuite::kChaCha20Poly1305};
    caps.extensions = {extension_type::kLastResort};
    caps.credentials = {static_cast<std::uint16_t>(CredentialType::Basic)};
    return caps;
}

// The returned bundle holds the only copies this function hands out of the two new private keys;
// without them a Welcome for this package cannot be opened.
KeyPackageBundle createKeyPackage(const CipherSuite &suite, const Bytes &signaturePrivate,
                                  const Credential &credential, const Lifetime &lifetime,
                                  bool lastResort)
{
    // Two separate key pairs, because verification refuses a package whose init and encryption
    // keys are equal.
    auto init = suite.hpke().generateKeyPair();
    auto encryption = suite.hpke().generateKeyPair();
    KeyPackageBundle bundle;
    auto &kp = bundle.keyPackage;
    kp.cipherSuite = suite.id();
    kp.initKey = init.publicKey;
    kp.leafNode.encryptionKey = encryption.publicKey;
    // Derived from the private key, so the published key always matches the one that signs below.
    kp.leafNode.signatureKey = suite.signaturePublicKey(signaturePrivate);
    kp.leafNode.credential = credential;
    kp.leafNode.capabilities = defaultCapabilities();
    kp.leafNode.source = LeafNodeSource::KeyPackage;
    kp.leafNode.lifetime = lifetime;
    // Must come before the package signature, whose input contains the leaf with its signature.
    signLeafNode(suite, kp.leafNode, signaturePrivate, {}, 0);
    // The marker carries no data; its presence is the message. It is added before signing because
    // the package signature covers the extensions.
    if (lastResort)
        kp.extensions.push_back({extension_type::kLastResort, {}});
    kp.signature = suite.signWithLabel(signaturePrivate, "KeyPackageTBS", kp.toBeSigned());
    bundle.initPrivate = std::move(init.privateKey);
    bundle.encryptionPrivate = std::move(encryption.privateKey);
    return bundle;
}

} // namespace kiveta::mls
