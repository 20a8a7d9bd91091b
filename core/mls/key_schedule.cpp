/*
 * Derives an epoch's secrets as a chain of extract and expand steps. A member who follows a commit
 * enters at fromInit, which computes the joiner secret and hands over to fromJoiner; a new member
 * who got that secret in a Welcome enters at fromJoiner directly, so both end with the same
 * values. The functions keep no state, and each derivation has its own label, so changing a label
 * or an argument order breaks agreement with other members.
 */
#include "key_schedule.h"

namespace kiveta::mls {

namespace {
// Context for expanding one PSK; index and count are 16 bits wide on the wire.
struct PskLabel
{
    PreSharedKeyId id;
    std::uint16_t index;
    std::uint16_t count;
    KIVETA_MLS_FIELDS(id, index, count)
};
} // namespace

EpochSecrets KeySchedule::fromInit(const CipherSuite &suite, const Bytes &initSecret,
                                   const Bytes &commitSecret, const Bytes &pskSecret,
                                   const Bytes &groupContext)
{
    // The old init secret is the salt and the commit secret the input; swapping them gives another
    // epoch.
    const auto prk = suite.extract(initSecret, commitSecret);
    const auto joiner = suite.expandWithLabel(prk, "joiner", groupContext, suite.hashSize());
    return fromJoiner(suite, joiner, pskSecret, groupContext);
}

EpochSecrets KeySchedule::fromJoiner(const CipherSuite &suite, const Bytes &joinerSecret,
                                     const Bytes &pskSecret, const Bytes &groupContext)
{
    EpochSecrets s;
    s.joinerSecret = joinerSecret;
    const auto member = suite.extract(joinerSecret, pskSecret);
    // Derived before the group context comes in, because a joiner needs it to decrypt the
    // GroupInfo that holds that context.
    s.welcomeSecret = suite.deriveSecret(member, "welcome");
    s.epochSecret = suite.expandWithLabel(member, "epoch", groupContext, suite.hashSize());
    s.senderDataSecret = suite.deriveSecret(s.epochSecret, "sender data");
    s.encryptionSecret = suite.deriveSecret(s.epochSecret, "encryption");
    s.exporterSecret = suite.deriveSecret(s.epochSecret, "exporter");
    s.externalSecret = suite.deriveSecret(s.epochSecret, "external");
    s.confirmationKey = suite.deriveSecret(s.epochSecret, "confirm");
    s.membershipKey = suite.deriveSecret(s.epochSecret, "membership");
    s.resumptionPsk = suite.deriveSecret(s.epochSecret, "resumption");
    s.epochAuthenticator = suite.deriveSecret(s.epochSecret, "authentication");
    // Feeds the next epoch's fromInit, linking the epochs.
    s.initSecret = suite.deriveSecret(s.epochSecret, "init");
    return s;
}

// Repeats the first steps of fromJoiner for a joiner that has no group context yet.
Bytes KeySchedule::welcomeSecret(const CipherSuite &suite, const Bytes &joinerSecret,
                                 const Bytes &pskSecret)
{
    return suite.deriveSecret(suite.extract(joinerSecret, pskSecret), "welcome");
}

// The label picks a separate secret, and the context is hashed, so it may have any length.
Bytes KeySchedule::exporter(const CipherSuite &suite, const Bytes &exporterSecret,
                            std::string_view label, const Bytes &context, std::size_t length)
{
    return suite.expandWithLabel(suite.deriveSecret(exporterSecret, label), "exported",
                                 suite.hash(context), length);
}

// RFC 9420 §8.4: each PSK is bound to its id, position and the count of PSKs.
Bytes KeySchedule::pskSecret(const CipherSuite &suite, const std::vector<ExternalPsk> &psks)
{
    const Bytes zero(suite.hashSize(), 0);
    // With no PSKs this all-zero value is the result.
    Bytes secret = zero;
    for (std::size_t i = 0; i < psks.size(); ++i) {
        const auto extracted = suite.extract(zero, psks[i].secret);
        const PskLabel label{psks[i].id, static_cast<std::uint16_t>(i),
                             static_cast<std::uint16_t>(psks.size())};
        const auto input =
            suite.expandWithLabel(extracted, "derived psk", serialize(label), suite.hashSize());
        // The running secret is the input and the new PSK the salt, so order matters: PSKs A, B
        // and B, A give different results.
        secret = suite.extract(input, secret);
    }
    return secret;
}

// Deterministic, so all members of the epoch get the same key pair.
Bytes KeySchedule::externalPublicKey(const CipherSuite &suite, const Bytes &externalSecret)
{
    return suite.hpke().deriveKeyPair(externalSecret).publicKey;
}

} // namespace kiveta::mls
