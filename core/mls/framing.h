// Message framing of RFC 9420 §6: signing and verifying FramedContent, PublicMessage membership
// tags, and PrivateMessage encryption with sender data. Content decoded from the network is an
// AuthenticatedContent; it becomes a VerifiedContent only after its signature checks out.
#pragma once

#include "bytes.h"
#include "cipher_suite.h"
#include "messages.h"
#include "secret_tree.h"

#include <array>

namespace kiveta::mls {

struct AuthenticatedContent
{
    // Part of the signed bytes, so content signed for one wire format does not verify under the
    // other.
    WireFormat wireFormat = WireFormat::PublicMessage;
    FramedContent content;
    FramedContentAuthData auth;
    bool operator==(const AuthenticatedContent &) const = default;
};
void encodeValue(Writer &w, const AuthenticatedContent &v);
void decodeValue(Reader &r, AuthenticatedContent &v);

// Functions that take this type can rely on the signature check having passed, without repeating
// it.
class VerifiedContent
{
public:
    const AuthenticatedContent &value() const { return m_value; }
    const FramedContent &content() const { return m_value.content; }

private:
    // Private, with Framing as the only friend, so other code gets a first instance from
    // Framing::verify and can then only copy or move it.
    explicit VerifiedContent(AuthenticatedContent value)
        : m_value(std::move(value))
    {}
    friend class Framing;
    AuthenticatedContent m_value;
};

// Tells the receiver which sender's ratchet and which generation give the message key. It travels
// encrypted under a key separate from the content's.
struct SenderData
{
    std::uint32_t leafIndex = 0;
    std::uint32_t generation = 0;
    // Random for each encrypted message and mixed into the content nonce by both sides.
    std::array<std::uint8_t, 4> reuseGuard{};
    KIVETA_MLS_FIELDS(leafIndex, generation, reuseGuard)
    bool operator==(const SenderData &) const = default;
};

// Stateless steps that Group puts together. On receipt, the signature check comes last, because
// the signer is known only once the sender has been read.
class Framing
{
public:
    // Signs `content` (groupContext: the serialized GroupContext for member senders).
    static AuthenticatedContent sign(const CipherSuite &suite, WireFormat wireFormat,
                                     FramedContent content, const Bytes &signaturePrivate,
                                     const Bytes &groupContext);
    // Takes the content by value, so callers can move it in; it throws instead of returning a
    // failure.
    static VerifiedContent verify(const CipherSuite &suite, AuthenticatedContent content,
                                  const Bytes &signaturePublic, const Bytes &groupContext);

    static PublicMessage toPublic(const CipherSuite &suite, const AuthenticatedContent &content,
                                  const Bytes &membershipKey, const Bytes &groupContext);
    // Checks the membership tag; the signature is checked by verify().
    static AuthenticatedContent fromPublic(const CipherSuite &suite, const PublicMessage &message,
                                           const Bytes &membershipKey, const Bytes &groupContext);

    // Throws unless the sender is a member. The key must be a fresh one from the sender's ratchet,
    // as its generation is written into the sender data.
    static PrivateMessage encrypt(const CipherSuite &suite, const AuthenticatedContent &content,
                                  const MessageKey &key, const Bytes &senderDataSecret,
                                  std::size_t paddingSize);
    static SenderData decryptSenderData(const CipherSuite &suite, const PrivateMessage &message,
                                        const Bytes &senderDataSecret);
    static AuthenticatedContent decryptContent(const CipherSuite &suite,
                                               const PrivateMessage &message,
                                               const SenderData &senderData, const MessageKey &key);

    // Proposals and commits share one ratchet per sender, and application data has another, so the
    // same generation number means a different key in each.
    static SecretTree::Kind ratchetKind(ContentType type)
    {
        return type == ContentType::Application ? SecretTree::Kind::Application
                                                : SecretTree::Kind::Handshake;
    }
};

} // namespace kiveta::mls
