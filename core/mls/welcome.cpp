/*
 * Seals and opens the message that brings new members into a group. The sender signs the
 * GroupInfo, then seals it once under a key derived from the joiner and PSK secrets, and encrypts
 * the GroupSecrets separately to each recipient. A new member goes the other way: openSecrets
 * yields the joiner secret, openGroupInfo needs it, and the signature can be checked after that.
 */
#include "welcome.h"

#include "codec.h"
#include "errors.h"
#include "key_schedule.h"
#include "parallel.h"

namespace kiveta::mls {

namespace {
void welcomeKey(const CipherSuite &suite, const Bytes &joinerSecret, const Bytes &pskSecret,
                Bytes &key, Bytes &nonce)
{
    // Both sides derive key and nonce from the same two secrets, so neither value travels in the
    // message. A different PSK secret leads to a different key.
    const auto secret = KeySchedule::welcomeSecret(suite, joinerSecret, pskSecret);
    key = suite.expandWithLabel(secret, "key", {}, suite.aeadKeySize());
    nonce = suite.expandWithLabel(secret, "nonce", {}, suite.aeadNonceSize());
}
} // namespace

Welcome WelcomeProtection::seal(const CipherSuite &suite, const GroupInfo &info,
                                const Bytes &joinerSecret, const Bytes &pskSecret,
                                const std::vector<Recipient> &recipients)
{
    Welcome out;
    out.cipherSuite = suite.id();
    Bytes key, nonce;
    welcomeKey(suite, joinerSecret, pskSecret, key, nonce);
    // This has to come before the loop, because the ciphertext is the context of each recipient's
    // encryption. Secrets taken from one welcome therefore do not open beside another's group
    // info.
    out.encryptedGroupInfo = suite.seal(key, nonce, {}, serialize(info));
    // Sized up front so that parallel tasks can fill their own entries by index, which also keeps
    // the order of the recipients.
    out.secrets.resize(recipients.size());
    parallelFor(recipients.size(), [&](std::size_t i) {
        const auto &r = recipients[i];
        out.secrets[i] = {r.keyPackageRef,
                          suite.encryptWithLabel(r.initKey, "Welcome", out.encryptedGroupInfo,
                                                 serialize(r.secrets))};
    });
    return out;
}

std::optional<GroupSecrets> WelcomeProtection::openSecrets(const CipherSuite &suite,
                                                           const Welcome &welcome,
                                                           const Bytes &keyPackageRef,
                                                           const Bytes &initPrivate)
{
    // An empty result means that no entry carries this reference. The first match is used, and
    // later entries with the same reference are not tried.
    for (const auto &s : welcome.secrets)
        if (s.newMember == keyPackageRef)
            return deserialize<GroupSecrets>(suite.decryptWithLabel(
                initPrivate, "Welcome", welcome.encryptedGroupInfo, s.encryptedGroupSecrets));
    return std::nullopt;
}

GroupInfo WelcomeProtection::openGroupInfo(const CipherSuite &suite, const Welcome &welcome,
                                           const Bytes &joinerSecret, const Bytes &pskSecret)
{
    Bytes key, nonce;
    welcomeKey(suite, joinerSecret, pskSecret, key, nonce);
    return deserialize<GroupInfo>(suite.open(key, nonce, {}, welcome.encryptedGroupInfo));
}

void WelcomeProtection::signGroupInfo(const CipherSuite &suite, GroupInfo &info,
                                      const Bytes &signaturePrivate)
{
    // The other fields must be final by now, and seal must come afterwards, because it serializes
    // the info together with this signature.
    info.signature = suite.signWithLabel(signaturePrivate, "GroupInfoTBS", info.toBeSigned());
}

bool WelcomeProtection::groupInfoSignatureValid(const CipherSuite &suite, const GroupInfo &info,
                                                const Bytes &signaturePublic)
{
    // The caller picks the public key; this function does not look up the signer named in the
    // info.
    return suite.verifyWithLabel(signaturePublic, "GroupInfoTBS", info.toBeSigned(),
                                 info.signature);
}

} // namespace kiveta::mls
