// Wire structures of RFC 9420, each declared once with its field list. Decoding checks every
// length and enum value; values decoded from the network are not trusted until the framing or
// group layer has verified them (see VerifiedContent in framing.h and VerifiedKeyPackage).
#pragma once

#include "bytes.h"
#include "codec.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace kiveta::mls {

enum class ProtocolVersion : std::uint16_t { Mls10 = 1 };
// The order must match the alternatives of MlsMessage::body, which wireFormat() relies on.
enum class WireFormat : std::uint16_t {
    PublicMessage = 1,
    PrivateMessage = 2,
    Welcome = 3,
    GroupInfo = 4,
    KeyPackage = 5,
};
// FramedContent::contentType() computes these values from the variant index, so they have to stay
// consecutive from 1.
enum class ContentType : std::uint8_t { Application = 1, Proposal = 2, Commit = 3 };
// Only the first two carry an index on the wire; new members have no leaf yet.
enum class SenderType : std::uint8_t {
    Member = 1,
    External = 2,
    NewMemberProposal = 3,
    NewMemberCommit = 4,
};
enum class CredentialType : std::uint16_t { Basic = 1, X509 = 2 };
// Decides which fields of a LeafNode are encoded and whether its signature is bound to a group.
enum class LeafNodeSource : std::uint8_t { KeyPackage = 1, Update = 2, Commit = 3 };
enum class NodeType : std::uint8_t { Leaf = 1, Parent = 2 };
// Values run without gaps from 1 to 7, as Proposal::type() casts the variant index to them.
enum class ProposalType : std::uint16_t {
    Add = 1,
    Update = 2,
    Remove = 3,
    PreSharedKey = 4,
    ReInit = 5,
    ExternalInit = 6,
    GroupContextExtensions = 7,
};
enum class PskType : std::uint8_t { External = 1, Resumption = 2 };
enum class ResumptionPskUsage : std::uint8_t { Application = 1, Reinit = 2, Branch = 3 };

// True for the values this code can handle. A new enumerator stays refused until its overload
// accepts it.
bool knownValue(ProtocolVersion v);
bool knownValue(WireFormat v);
bool knownValue(ContentType v);
bool knownValue(SenderType v);
bool knownValue(CredentialType v);
bool knownValue(LeafNodeSource v);
bool knownValue(NodeType v);
bool knownValue(ProposalType v);
bool knownValue(PskType v);
bool knownValue(ResumptionPskUsage v);

namespace extension_type {
// These five are the types key_package.cpp treats as supported without being advertised;
// kLastResort, declared in key_package.h, is not among them.
constexpr std::uint16_t kApplicationId = 1;
constexpr std::uint16_t kRatchetTree = 2;
constexpr std::uint16_t kRequiredCapabilities = 3;
constexpr std::uint16_t kExternalPub = 4;
constexpr std::uint16_t kExternalSenders = 5;
} // namespace extension_type

// Result of one HPKE encryption: the receiver needs kemOutput together with its private key to
// open the ciphertext.
struct HpkeCiphertext
{
    Bytes kemOutput;
    Bytes ciphertext;
    KIVETA_MLS_FIELDS(kemOutput, ciphertext)
    bool operator==(const HpkeCiphertext &) const = default;
};

// Type selects which of the two fields is encoded, but equality compares both, so leave the unused
// one empty.
struct Credential
{
    CredentialType type = CredentialType::Basic;
    Bytes identity;                  // basic
    std::vector<Bytes> certificates; // x509
    bool operator==(const Credential &) const = default;
};
void encodeValue(Writer &w, const Credential &v);
void decodeValue(Reader &r, Credential &v);

// Capability lists stay raw integers: peers may list values this code does not know (GREASE).
struct Capabilities
{
    std::vector<std::uint16_t> versions;
    std::vector<std::uint16_t> cipherSuites;
    // Only types beyond the built-in ones need listing here and in proposals, whereas versions,
    // suites and credentials have no implied entries.
    std::vector<std::uint16_t> extensions;
    std::vector<std::uint16_t> proposals;
    std::vector<std::uint16_t> credentials;
    KIVETA_MLS_FIELDS(versions, cipherSuites, extensions, proposals, credentials)
    bool operator==(const Capabilities &) const = default;
};

// Seconds since 1970, both ends included when verifyKeyPackage is given a time.
struct Lifetime
{
    std::uint64_t notBefore = 0;
    std::uint64_t notAfter = 0;
    KIVETA_MLS_FIELDS(notBefore, notAfter)
    bool operator==(const Lifetime &) const = default;
};

// The data stays opaque at this level; whoever knows the type decodes it, as validateLeafNode does
// for the required capabilities.
struct Extension
{
    std::uint16_t type = 0;
    Bytes data;
    KIVETA_MLS_FIELDS(type, data)
    bool operator==(const Extension &) const = default;
};

// Null when the type is absent. The result points into the vector, so do not keep it past a change
// to that vector.
const Extension *findExtension(const std::vector<Extension> &extensions, std::uint16_t type);

// A member's entry in the tree. Which optional fields go on the wire depends on source, so set
// that before signing or encoding.
struct LeafNode
{
    Bytes encryptionKey;
    // Verifies this leaf's own signature; validateLeafNode refuses a key that another leaf already
    // uses.
    Bytes signatureKey;
    Credential credential;
    Capabilities capabilities;
    LeafNodeSource source = LeafNodeSource::KeyPackage;
    Lifetime lifetime; // key_package source
    Bytes parentHash;  // commit source
    std::vector<Extension> extensions;
    // Covers the fields above, so changing any that the source puts on the wire calls for a new
    // signLeafNode.
    Bytes signature;
    bool operator==(const LeafNode &) const = default;

    // LeafNodeTBS; group id and leaf index only count for update and commit sources.
    Bytes toBeSigned(const Bytes &groupId, std::uint32_t leafIndex) const;
};
void encodeValue(Writer &w, const LeafNode &v);
void decodeValue(Reader &r, LeafNode &v);

// What a user publishes so that others can add them to a group. It carries two signatures by the
// same key, one in the leaf and one over the whole.
struct KeyPackage
{
    ProtocolVersion version = ProtocolVersion::Mls10;
    // Zero until filled in; it also decides which suite the signatures are verified with.
    std::uint16_t cipherSuite = 0;
    // Must differ from leafNode.encryptionKey, or verification refuses the package.
    Bytes initKey;
    LeafNode leafNode;
    std::vector<Extension> extensions;
    Bytes signature;
    KIVETA_MLS_FIELDS(version, cipherSuite, initKey, leafNode, extensions, signature)
    bool operator==(const KeyPackage &) const = default;

    // The leaf goes in complete with its own signature, so sign the leaf first.
    Bytes toBeSigned() const;
};

// An inner node of the ratchet tree, holding a public key shared by the members below it.
struct ParentNode
{
    Bytes encryptionKey;
    Bytes parentHash;
    // Leaf indices of members added below this node who do not hold its private key, so secrets
    // for them must be encrypted to their leaves.
    std::vector<std::uint32_t> unmergedLeaves;
    KIVETA_MLS_FIELDS(encryptionKey, parentHash, unmergedLeaves)
    bool operator==(const ParentNode &) const = default;
};

// The wrapper gives the variant its own encoding, a NodeType followed by the body. A blank
// position is an empty optional in RatchetTreeNodes.
struct Node
{
    std::variant<LeafNode, ParentNode> value;
    bool operator==(const Node &) const = default;
};
void encodeValue(Writer &w, const Node &v);
void decodeValue(Reader &r, Node &v);

using RatchetTreeNodes = std::vector<std::optional<Node>>;

// Names a PSK without containing its secret. The type selects pskId, or usage with group id and
// epoch; the nonce belongs to both.
struct PreSharedKeyId
{
    PskType type = PskType::External;
    Bytes pskId; // external
    // This and the next two fields are encoded only for resumption PSKs.
    ResumptionPskUsage usage = ResumptionPskUsage::Application;
    Bytes pskGroupId;
    std::uint64_t pskEpoch = 0;
    Bytes pskNonce;
    bool operator==(const PreSharedKeyId &) const = default;
};
void encodeValue(Writer &w, const PreSharedKeyId &v);
void decodeValue(Reader &r, PreSharedKeyId &v);

struct AddProposal
{
    KeyPackage keyPackage;
    KIVETA_MLS_FIELDS(keyPackage)
    bool operator==(const AddProposal &) const = default;
};
// Carries just the new leaf; whose leaf it replaces follows from the sender of the message.
struct UpdateProposal
{
    LeafNode leafNode;
    KIVETA_MLS_FIELDS(leafNode)
    bool operator==(const UpdateProposal &) const = default;
};
// The leaf index of the member to remove, not a position in the node array.
struct RemoveProposal
{
    std::uint32_t removed = 0;
    KIVETA_MLS_FIELDS(removed)
    bool operator==(const RemoveProposal &) const = default;
};
struct PreSharedKeyProposal
{
    PreSharedKeyId psk;
    KIVETA_MLS_FIELDS(psk)
    bool operator==(const PreSharedKeyProposal &) const = default;
};
// Proposes to close the group and start a successor with these parameters.
struct ReInitProposal
{
    Bytes groupId;
    ProtocolVersion version = ProtocolVersion::Mls10;
    std::uint16_t cipherSuite = 0;
    std::vector<Extension> extensions;
    KIVETA_MLS_FIELDS(groupId, version, cipherSuite, extensions)
    bool operator==(const ReInitProposal &) const = default;
};
// Lets someone outside join by their own commit: the KEM output is made for the group's external
// public key and yields the init secret.
struct ExternalInitProposal
{
    Bytes kemOutput;
    KIVETA_MLS_FIELDS(kemOutput)
    bool operator==(const ExternalInitProposal &) const = default;
};
// The list replaces the group's extensions as a whole, so one left out is dropped.
struct GroupContextExtensionsProposal
{
    std::vector<Extension> extensions;
    KIVETA_MLS_FIELDS(extensions)
    bool operator==(const GroupContextExtensionsProposal &) const = default;
};

// Alternatives in ProposalType order (index + 1 is the type).
struct Proposal
{
    std::variant<AddProposal, UpdateProposal, RemoveProposal, PreSharedKeyProposal, ReInitProposal,
                 ExternalInitProposal, GroupContextExtensionsProposal>
        value;
    // Valid because index 0 is Add with value 1; inserting an alternative anywhere but at the end
    // shifts the types after it.
    ProposalType type() const { return static_cast<ProposalType>(value.index() + 1); }
    bool operator==(const Proposal &) const = default;
};
void encodeValue(Writer &w, const Proposal &v);
void decodeValue(Reader &r, Proposal &v);

// A proposal inline, or a ProposalRef to one sent earlier in the epoch.
struct ProposalOrRef
{
    // Index 0 is the proposal itself and index 1 the reference bytes; the encoding writes the
    // index plus one.
    std::variant<Proposal, Bytes> value;
    bool operator==(const ProposalOrRef &) const = default;
};
void encodeValue(Writer &w, const ProposalOrRef &v);
void decodeValue(Reader &r, ProposalOrRef &v);

// One step of an UpdatePath: the node's new public key and its path secret for the members on the
// other side.
struct UpdatePathNode
{
    Bytes encryptionKey;
    // One ciphertext for each node the secret is encrypted to, in an order sender and receivers
    // derive from the tree.
    std::vector<HpkeCiphertext> encryptedPathSecret;
    KIVETA_MLS_FIELDS(encryptionKey, encryptedPathSecret)
    bool operator==(const UpdatePathNode &) const = default;
};

struct UpdatePath
{
    LeafNode leafNode;
    // Ordered from the leaf towards the root.
    std::vector<UpdatePathNode> nodes;
    KIVETA_MLS_FIELDS(leafNode, nodes)
    bool operator==(const UpdatePath &) const = default;
};

struct Commit
{
    std::vector<ProposalOrRef> proposals;
    // Empty when the commit brings no fresh key material from its sender.
    std::optional<UpdatePath> path;
    KIVETA_MLS_FIELDS(proposals, path)
    bool operator==(const Commit &) const = default;
};

// The state all members must agree on. Its serialized form goes into the key schedule, so a
// difference in any field leads to different epoch secrets.
struct GroupContext
{
    ProtocolVersion version = ProtocolVersion::Mls10;
    std::uint16_t cipherSuite = 0;
    Bytes groupId;
    std::uint64_t epoch = 0;
    Bytes treeHash;
    Bytes confirmedTranscriptHash;
    std::vector<Extension> extensions;
    KIVETA_MLS_FIELDS(version, cipherSuite, groupId, epoch, treeHash, confirmedTranscriptHash,
                      extensions)
    bool operator==(const GroupContext &) const = default;
};

struct GroupInfo
{
    GroupContext groupContext;
    std::vector<Extension> extensions;
    Bytes confirmationTag;
    // Leaf index of the member whose signature key verifies this object.
    std::uint32_t signer = 0;
    Bytes signature;
    KIVETA_MLS_FIELDS(groupContext, extensions, confirmationTag, signer, signature)
    bool operator==(const GroupInfo &) const = default;

    // Leaves out only the signature, so the signer index is covered too.
    Bytes toBeSigned() const;
};

struct PathSecret
{
    Bytes pathSecret;
    KIVETA_MLS_FIELDS(pathSecret)
    bool operator==(const PathSecret &) const = default;
};

// What a new member receives under its init key: the input to KeySchedule::fromJoiner and the ids
// of the PSKs to mix in.
struct GroupSecrets
{
    Bytes joinerSecret;
    // Empty when the commit that added the member had no path.
    std::optional<PathSecret> pathSecret;
    std::vector<PreSharedKeyId> psks;
    KIVETA_MLS_FIELDS(joinerSecret, pathSecret, psks)
    bool operator==(const GroupSecrets &) const = default;
};

struct EncryptedGroupSecrets
{
    // The keyPackageRef of the package used, by which a joiner finds its own entry.
    Bytes newMember;
    HpkeCiphertext encryptedGroupSecrets;
    KIVETA_MLS_FIELDS(newMember, encryptedGroupSecrets)
    bool operator==(const EncryptedGroupSecrets &) const = default;
};

struct Welcome
{
    std::uint16_t cipherSuite = 0;
    std::vector<EncryptedGroupSecrets> secrets;
    // One ciphertext shared by all joiners, under a key derived from the welcome secret.
    Bytes encryptedGroupInfo;
    KIVETA_MLS_FIELDS(cipherSuite, secrets, encryptedGroupInfo)
    bool operator==(const Welcome &) const = default;
};

struct Sender
{
    SenderType type = SenderType::Member;
    std::uint32_t index = 0; // leaf index of a member, sender index of an external sender
    bool operator==(const Sender &) const = default;
};
void encodeValue(Writer &w, const Sender &v);
void decodeValue(Reader &r, Sender &v);

// The part of a message that is the same for public and private framing. The sender and content
// type steer the decoding of what follows it.
struct FramedContent
{
    Bytes groupId;
    std::uint64_t epoch = 0;
    Sender sender;
    Bytes authenticatedData;
    // Alternatives in ContentType order: application data, proposal, commit.
    std::variant<Bytes, Proposal, Commit> content;
    // A default-constructed content is empty application data, index 0, and gives Application.
    ContentType contentType() const { return static_cast<ContentType>(content.index() + 1); }
    bool operator==(const FramedContent &) const = default;
};
void encodeValue(Writer &w, const FramedContent &v);
void decodeValue(Reader &r, FramedContent &v);

struct FramedContentAuthData
{
    Bytes signature;
    Bytes confirmationTag; // commits only
    bool operator==(const FramedContentAuthData &) const = default;
};
// Not an encodeValue overload, because the layout cannot be known without the content type.
void encodeAuthData(Writer &w, const FramedContentAuthData &auth, ContentType type);
void decodeAuthData(Reader &r, FramedContentAuthData &auth, ContentType type);

// A message sent in the clear: signed, and for members also tagged with a key that only the group
// has.
struct PublicMessage
{
    FramedContent content;
    FramedContentAuthData auth;
    Bytes membershipTag; // member senders only
    bool operator==(const PublicMessage &) const = default;
};
void encodeValue(Writer &w, const PublicMessage &v);
void decodeValue(Reader &r, PublicMessage &v);

// Only the routing fields are readable here; the sender is in encryptedSenderData and the content
// in ciphertext.
struct PrivateMessage
{
    Bytes groupId;
    std::uint64_t epoch = 0;
    ContentType contentType = ContentType::Application;
    Bytes authenticatedData;
    Bytes encryptedSenderData;
    Bytes ciphertext;
    KIVETA_MLS_FIELDS(groupId, epoch, contentType, authenticatedData, encryptedSenderData,
                      ciphertext)
    bool operator==(const PrivateMessage &) const = default;
};

// Alternatives in WireFormat order.
struct MlsMessage
{
    ProtocolVersion version = ProtocolVersion::Mls10;
    std::variant<PublicMessage, PrivateMessage, Welcome, GroupInfo, KeyPackage> body;
    // A default-constructed body is a PublicMessage, index 0, so the format is 1.
    WireFormat wireFormat() const { return static_cast<WireFormat>(body.index() + 1); }
    bool operator==(const MlsMessage &) const = default;
};
void encodeValue(Writer &w, const MlsMessage &v);
void decodeValue(Reader &r, MlsMessage &v);

// Joins the encodings in argument order, which the comma fold guarantees. The order is part of the
// signed bytes, so callers must keep to the field order of the structure.
template<class... T>
Bytes serializeAll(const T &...values)
{
    Writer w;
    (encode(w, values), ...);
    return w.take();
}

} // namespace kiveta::mls
