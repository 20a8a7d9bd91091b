/*
 * Hand-written encoders and decoders for the structures whose layout depends on a type field; the
 * plain ones use their field lists in the header. Each decoder must read in exactly the order its
 * encoder writes. Where a variant holds the choice, the type on the wire is the alternative's
 * index plus one, and emplaceByIndex turns it back into the right alternative. The toBeSigned
 * methods give the signature input, which is the encoding without the signature itself.
 */
#include "messages.h"

namespace kiveta::mls {

namespace {
template<class E>
bool inRange(E v, int low, int high)
{
    const auto n = static_cast<int>(v);
    return n >= low && n <= high;
}

// Turns a runtime index into a compile-time one by trying I = 0, 1, 2 and so on. An index past the
// last alternative reads nothing and leaves `v` as it was, so the type must have been checked
// before.
template<class Variant, std::size_t I = 0>
void emplaceByIndex(Variant &v, std::size_t index, Reader &r)
{
    if constexpr (I < std::variant_size_v<Variant>) {
        if (index == I) {
            // Replaces the old alternative with a fresh one and decodes straight into it.
            decode(r, v.template emplace<I>());
            return;
        }
        emplaceByIndex<Variant, I + 1>(v, index, r);
    }
}
} // namespace

// The knownValue overloads give the accepted values of each enum. Their ranges have to grow
// together with the enums and, where there is one, the matching variant.
bool knownValue(ProtocolVersion v)
{
    return v == ProtocolVersion::Mls10;
}
bool knownValue(WireFormat v)
{
    return inRange(v, 1, 5);
}
bool knownValue(ContentType v)
{
    return inRange(v, 1, 3);
}
bool knownValue(SenderType v)
{
    return inRange(v, 1, 4);
}
bool knownValue(CredentialType v)
{
    return inRange(v, 1, 2);
}
bool knownValue(LeafNodeSource v)
{
    return inRange(v, 1, 3);
}
bool knownValue(NodeType v)
{
    return inRange(v, 1, 2);
}
bool knownValue(ProposalType v)
{
    // Seven types for the seven alternatives of Proposal.
    return inRange(v, 1, 7);
}
bool knownValue(PskType v)
{
    return inRange(v, 1, 2);
}
bool knownValue(ResumptionPskUsage v)
{
    return inRange(v, 1, 3);
}

// Returns the first match, or null when there is none. The pointer refers into the given vector
// and dies with it or when it reallocates.
const Extension *findExtension(const std::vector<Extension> &extensions, std::uint16_t type)
{
    for (const auto &e : extensions)
        if (e.type == type)
            return &e;
    return nullptr;
}

void encodeValue(Writer &w, const Credential &v)
{
    encode(w, v.type);
    if (v.type == CredentialType::Basic)
        encode(w, v.identity);
    else
        encode(w, v.certificates);
}

// Fills only the field for the decoded type; the other keeps its former content.
void decodeValue(Reader &r, Credential &v)
{
    decode(r, v.type);
    if (v.type == CredentialType::Basic)
        decode(r, v.identity);
    else
        decode(r, v.certificates);
}

namespace {
// Shared by the wire encoding and toBeSigned, so the signed bytes cannot differ from the sent
// ones. An update leaf writes neither a lifetime nor a parent hash.
void encodeLeafBody(Writer &w, const LeafNode &v)
{
    encode(w, v.encryptionKey);
    encode(w, v.signatureKey);
    encode(w, v.credential);
    encode(w, v.capabilities);
    encode(w, v.source);
    if (v.source == LeafNodeSource::KeyPackage)
        encode(w, v.lifetime);
    else if (v.source == LeafNodeSource::Commit)
        encode(w, v.parentHash);
    encode(w, v.extensions);
}
} // namespace

Bytes LeafNode::toBeSigned(const Bytes &groupId, std::uint32_t leafIndex) const
{
    Writer w;
    encodeLeafBody(w, *this);
    // A key package is made before its group is known, so these two cannot be part of its
    // signature.
    if (source != LeafNodeSource::KeyPackage) {
        encode(w, groupId);
        encode(w, leafIndex);
    }
    return w.take();
}

void encodeValue(Writer &w, const LeafNode &v)
{
    encodeLeafBody(w, v);
    encode(w, v.signature);
}

void decodeValue(Reader &r, LeafNode &v)
{
    decode(r, v.encryptionKey);
    decode(r, v.signatureKey);
    decode(r, v.credential);
    decode(r, v.capabilities);
    decode(r, v.source);
    if (v.source == LeafNodeSource::KeyPackage)
        decode(r, v.lifetime);
    else if (v.source == LeafNodeSource::Commit)
        decode(r, v.parentHash);
    decode(r, v.extensions);
    decode(r, v.signature);
}

// Lists the fields of KeyPackage again without the signature; a field added there has to be added
// here too, or it goes out unsigned.
Bytes KeyPackage::toBeSigned() const
{
    return serializeAll(version, cipherSuite, initKey, leafNode, extensions);
}

Bytes GroupInfo::toBeSigned() const
{
    return serializeAll(groupContext, extensions, confirmationTag, signer);
}

void encodeValue(Writer &w, const Node &v)
{
    if (const auto *leaf = std::get_if<LeafNode>(&v.value)) {
        encode(w, NodeType::Leaf);
        encode(w, *leaf);
    } else {
        encode(w, NodeType::Parent);
        encode(w, std::get<ParentNode>(v.value));
    }
}

void decodeValue(Reader &r, Node &v)
{
    NodeType type{};
    decode(r, type);
    // Leaf is 1 on the wire and becomes index 0, Parent is 2 and becomes index 1.
    emplaceByIndex(v.value, static_cast<std::size_t>(type) - 1, r);
}

void encodeValue(Writer &w, const PreSharedKeyId &v)
{
    encode(w, v.type);
    if (v.type == PskType::External) {
        encode(w, v.pskId);
    } else {
        encode(w, v.usage);
        encode(w, v.pskGroupId);
        encode(w, v.pskEpoch);
    }
    // The nonce follows both forms, so it stays outside the branch.
    encode(w, v.pskNonce);
}

void decodeValue(Reader &r, PreSharedKeyId &v)
{
    decode(r, v.type);
    if (v.type == PskType::External) {
        decode(r, v.pskId);
    } else {
        decode(r, v.usage);
        decode(r, v.pskGroupId);
        decode(r, v.pskEpoch);
    }
    decode(r, v.pskNonce);
}

void encodeValue(Writer &w, const Proposal &v)
{
    encode(w, v.type());
    std::visit([&](const auto &body) { encode(w, body); }, v.value);
}

void decodeValue(Reader &r, Proposal &v)
{
    ProposalType type{};
    decode(r, type);
    // Type 3, for example, becomes index 2 and decodes a RemoveProposal.
    emplaceByIndex(v.value, static_cast<std::size_t>(type) - 1, r);
}

void encodeValue(Writer &w, const ProposalOrRef &v)
{
    // 1 stands for an inline proposal, 2 for a reference.
    encode(w, static_cast<std::uint8_t>(v.value.index() + 1));
    std::visit([&](const auto &body) { encode(w, body); }, v.value);
}

void decodeValue(Reader &r, ProposalOrRef &v)
{
    std::uint8_t type = 0;
    decode(r, type);
    // The type is read as a raw byte with no knownValue overload behind it, so the range is
    // checked here.
    if (type < 1 || type > 2)
        throw DecodeError("unknown ProposalOrRefType");
    emplaceByIndex(v.value, type - 1u, r);
}

void encodeValue(Writer &w, const Sender &v)
{
    encode(w, v.type);
    if (v.type == SenderType::Member || v.type == SenderType::External)
        encode(w, v.index);
}

void decodeValue(Reader &r, Sender &v)
{
    decode(r, v.type);
    // Reset because new-member senders carry no index; a reused object would otherwise keep the
    // old one and compare unequal.
    v.index = 0;
    if (v.type == SenderType::Member || v.type == SenderType::External)
        decode(r, v.index);
}

void encodeValue(Writer &w, const FramedContent &v)
{
    encode(w, v.groupId);
    encode(w, v.epoch);
    encode(w, v.sender);
    encode(w, v.authenticatedData);
    encode(w, v.contentType());
    std::visit([&](const auto &body) { encode(w, body); }, v.content);
}

void decodeValue(Reader &r, FramedContent &v)
{
    decode(r, v.groupId);
    decode(r, v.epoch);
    decode(r, v.sender);
    decode(r, v.authenticatedData);
    ContentType type{};
    decode(r, type);
    emplaceByIndex(v.content, static_cast<std::size_t>(type) - 1, r);
}

// The type comes from the framed content, since the auth data does not record whether a
// confirmation tag follows.
void encodeAuthData(Writer &w, const FramedContentAuthData &auth, ContentType type)
{
    encode(w, auth.signature);
    if (type == ContentType::Commit)
        encode(w, auth.confirmationTag);
}

void decodeAuthData(Reader &r, FramedContentAuthData &auth, ContentType type)
{
    decode(r, auth.signature);
    if (type == ContentType::Commit)
        decode(r, auth.confirmationTag);
}

void encodeValue(Writer &w, const PublicMessage &v)
{
    encode(w, v.content);
    encodeAuthData(w, v.auth, v.content.contentType());
    if (v.content.sender.type == SenderType::Member)
        encode(w, v.membershipTag);
}

void decodeValue(Reader &r, PublicMessage &v)
{
    decode(r, v.content);
    // Works only after the content is decoded, which supplies both the content type and the sender
    // type used below.
    decodeAuthData(r, v.auth, v.content.contentType());
    if (v.content.sender.type == SenderType::Member)
        decode(r, v.membershipTag);
}

void encodeValue(Writer &w, const MlsMessage &v)
{
    encode(w, v.version);
    encode(w, v.wireFormat());
    std::visit([&](const auto &body) { encode(w, body); }, v.body);
}

void decodeValue(Reader &r, MlsMessage &v)
{
    decode(r, v.version);
    WireFormat format{};
    decode(r, format);
    // Format 5, for example, becomes index 4, a KeyPackage.
    emplaceByIndex(v.body, static_cast<std::size_t>(format) - 1, r);
}

} // namespace kiveta::mls
