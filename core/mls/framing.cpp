/*
 * Turns FramedContent into signed, protected messages and back. Outgoing content passes through
 * sign, then either toPublic, which adds a membership tag, or encrypt, which hides content and
 * sender. Incoming messages go through fromPublic, or through decryptSenderData and then
 * decryptContent, and end in verify, which yields a VerifiedContent. Both directions share the
 * helpers for signed bytes, associated data and nonces, so a change there affects sender and
 * receiver alike. No state is kept here: keys and the group context come from the caller.
 */
#include "framing.h"

#include "crypto_primitives.h"
#include "errors.h"

namespace kiveta::mls {

namespace {

// The context is appended raw because it arrives already serialized. It ties a member's signature
// to one epoch's state, so the same content does not verify under another context.
Bytes contentTbs(WireFormat wireFormat, const FramedContent &content, const Bytes &groupContext)
{
    Writer w;
    encode(w, ProtocolVersion::Mls10);
    encode(w, wireFormat);
    encode(w, content);
    if (content.sender.type == SenderType::Member ||
        content.sender.type == SenderType::NewMemberCommit)
        w.raw(groupContext);
    return w.take();
}

// Takes at most hashSize bytes from the front. With a 32-byte hash, a 100-byte ciphertext gives 32
// bytes and a 20-byte one gives all 20.
Bytes senderDataSample(const CipherSuite &suite, const Bytes &ciphertext)
{
    return Bytes(ciphertext.begin(),
                 ciphertext.begin() +
                     static_cast<std::ptrdiff_t>(std::min(ciphertext.size(), suite.hashSize())));
}

// Associated data for the encrypted sender data. Sealing and opening must build it from equal
// values, or the tag does not verify.
struct SenderDataAad
{
    Bytes groupId;
    std::uint64_t epoch;
    ContentType contentType;
    KIVETA_MLS_FIELDS(groupId, epoch, contentType)
};

struct PrivateContentAad
{
    Bytes groupId;
    std::uint64_t epoch;
    ContentType contentType;
    Bytes authenticatedData;
    KIVETA_MLS_FIELDS(groupId, epoch, contentType, authenticatedData)
};

// XORs the guard into the first four nonce bytes, so a key and nonce used twice by accident still
// very likely meet the cipher as different nonces. A byte 0x0f with guard byte 0xff becomes 0xf0.
// The nonce must be at least four bytes long.
Bytes guardedNonce(const Bytes &nonce, const std::array<std::uint8_t, 4> &guard)
{
    Bytes out = nonce;
    for (std::size_t i = 0; i < guard.size(); ++i)
        out[i] ^= guard[i];
    return out;
}

Bytes contentAad(const PrivateMessage &m)
{
    return serialize(PrivateContentAad{m.groupId, m.epoch, m.contentType, m.authenticatedData});
}

} // namespace

void encodeValue(Writer &w, const AuthenticatedContent &v)
{
    encode(w, v.wireFormat);
    encode(w, v.content);
    encodeAuthData(w, v.auth, v.content.contentType());
}

// The content has to be decoded first, because its type decides which fields the auth data has.
void decodeValue(Reader &r, AuthenticatedContent &v)
{
    decode(r, v.wireFormat);
    decode(r, v.content);
    decodeAuthData(r, v.auth, v.content.contentType());
}

// Fills in the signature only. A commit's confirmation tag depends on a hash that covers this
// signature, so Group::advance sets it later.
AuthenticatedContent Framing::sign(const CipherSuite &suite, WireFormat wireFormat,
                                   FramedContent content, const Bytes &signaturePrivate,
                                   const Bytes &groupContext)
{
    AuthenticatedContent out{wireFormat, std::move(content), {}};
    // Reads out.content because the parameter has already been moved from.
    out.auth.signature = suite.signWithLabel(signaturePrivate, "FramedContentTBS",
                                             contentTbs(wireFormat, out.content, groupContext));
    return out;
}

VerifiedContent Framing::verify(const CipherSuite &suite, AuthenticatedContent content,
                                const Bytes &signaturePublic, const Bytes &groupContext)
{
    if (!suite.verifyWithLabel(signaturePublic, "FramedContentTBS",
                               contentTbs(content.wireFormat, content.content, groupContext),
                               content.auth.signature))
        throw MlsError(Refusal::InvalidSignature,
                       "InvalidSignature: message signature does not verify");
    return VerifiedContent(std::move(content));
}

// For a commit, the confirmation tag must be set before this call, since the membership tag also
// covers the auth data. Other sender types get an empty tag.
PublicMessage Framing::toPublic(const CipherSuite &suite, const AuthenticatedContent &content,
                                const Bytes &membershipKey, const Bytes &groupContext)
{
    PublicMessage out{content.content, content.auth, {}};
    if (content.content.sender.type == SenderType::Member) {
        Writer w;
        w.raw(contentTbs(WireFormat::PublicMessage, content.content, groupContext));
        encodeAuthData(w, content.auth, content.content.contentType());
        out.membershipTag = suite.mac(membershipKey, w.take());
    }
    return out;
}

// Recomputes the tag through toPublic, so both sides MAC the same bytes. Content from a non-member
// sender passes without a tag check.
AuthenticatedContent Framing::fromPublic(const CipherSuite &suite, const PublicMessage &message,
                                         const Bytes &membershipKey, const Bytes &groupContext)
{
    AuthenticatedContent out{WireFormat::PublicMessage, message.content, message.auth};
    if (message.content.sender.type == SenderType::Member) {
        const auto expected = toPublic(suite, out, membershipKey, groupContext).membershipTag;
        if (!equalConstantTime(expected, message.membershipTag))
            throw MlsError(Refusal::InvalidSignature,
                           "InvalidSignature: membership tag does not verify");
    }
    return out;
}

PrivateMessage Framing::encrypt(const CipherSuite &suite, const AuthenticatedContent &content,
                                const MessageKey &key, const Bytes &senderDataSecret,
                                std::size_t paddingSize)
{
    const auto &c = content.content;
    if (c.sender.type != SenderType::Member)
        throw MlsError("only members send private messages");
    PrivateMessage out{c.groupId, c.epoch, c.contentType(), c.authenticatedData, {}, {}};

    // The plaintext is the bare content, its auth data, then zero padding. No type or padding
    // length is written: the type is in the header, and the receiver treats whatever is left over
    // as padding.
    Writer body;
    std::visit([&](const auto &v) { encode(body, v); }, c.content);
    encodeAuthData(body, content.auth, c.contentType());
    const Bytes padding(paddingSize, 0);
    body.raw(padding);

    SenderData senderData{c.sender.index, key.generation, {}};
    const auto guard = primitives::randomBytes(4);
    std::copy(guard.begin(), guard.end(), senderData.reuseGuard.begin());
    // The content must be sealed before the sender data, whose key and nonce are derived from a
    // sample of this ciphertext.
    out.ciphertext = suite.seal(key.key, guardedNonce(key.nonce, senderData.reuseGuard),
                                contentAad(out), body.take());

    const auto sample = senderDataSample(suite, out.ciphertext);
    const auto sdKey = suite.expandWithLabel(senderDataSecret, "key", sample, suite.aeadKeySize());
    const auto sdNonce =
        suite.expandWithLabel(senderDataSecret, "nonce", sample, suite.aeadNonceSize());
    out.encryptedSenderData = suite.seal(
        sdKey, sdNonce, serialize(SenderDataAad{out.groupId, out.epoch, out.contentType}),
        serialize(senderData));
    return out;
}

// The leaf index in the result is not compared with a tree here, so callers look the leaf up
// before they use it.
SenderData Framing::decryptSenderData(const CipherSuite &suite, const PrivateMessage &message,
                                      const Bytes &senderDataSecret)
{
    const auto sample = senderDataSample(suite, message.ciphertext);
    const auto key = suite.expandWithLabel(senderDataSecret, "key", sample, suite.aeadKeySize());
    const auto nonce =
        suite.expandWithLabel(senderDataSecret, "nonce", sample, suite.aeadNonceSize());
    const auto plain = suite.open(
        key, nonce, serialize(SenderDataAad{message.groupId, message.epoch, message.contentType}),
        message.encryptedSenderData);
    return deserialize<SenderData>(plain);
}

// Rebuilds the framing from the message header, which the associated data covers, and from the
// sender data. The result is still unverified; its signature must go through verify.
AuthenticatedContent Framing::decryptContent(const CipherSuite &suite,
                                             const PrivateMessage &message,
                                             const SenderData &senderData, const MessageKey &key)
{
    const auto plain = suite.open(key.key, guardedNonce(key.nonce, senderData.reuseGuard),
                                  contentAad(message), message.ciphertext);
    AuthenticatedContent out;
    out.wireFormat = WireFormat::PrivateMessage;
    auto &c = out.content;
    c.groupId = message.groupId;
    c.epoch = message.epoch;
    c.sender = {SenderType::Member, senderData.leafIndex};
    c.authenticatedData = message.authenticatedData;
    Reader r(plain);
    // The emplace indices rely on the order of the variant's alternatives: application data,
    // proposal, commit.
    switch (message.contentType) {
    case ContentType::Application:
        decode(r, c.content.emplace<0>());
        break;
    case ContentType::Proposal:
        decode(r, c.content.emplace<1>());
        break;
    case ContentType::Commit:
        decode(r, c.content.emplace<2>());
        break;
    }
    decodeAuthData(r, out.auth, message.contentType);
    // Everything after the auth data must be zero. No padding at all is accepted too.
    while (!r.empty())
        if (*r.take(1) != 0)
            throw DecodeError("non-zero padding");
    return out;
}

} // namespace kiveta::mls
