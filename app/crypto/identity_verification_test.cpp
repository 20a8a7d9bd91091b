// Statement verdicts, member proofs and pending-removal verdicts against pinned identities, with
// real signatures of the native core; and reading and writing the pinned identities.

#include "app/bridge/core_functions.h"
#include "app/bridge/native_core_test_support.h"
#include "app/crypto/crypto_test_support.h"
#include "app/crypto/identity_verification.h"
#include "app/testing/run_task.h"
#include "app/testing/temp_app_folders.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::randomKey;
using kiveta::testing::runTask;

namespace {

struct Identity
{
    // The secret signs statements; the public key goes into the member record as the identity that
    // claims to have signed.
    QByteArray secret;
    QByteArray publicKey;
    // Pinned identities hold the key as base64 text, so this form is the one to compare with or
    // pin.
    QString text() const { return QString::fromLatin1(publicKey.toBase64()); }
};

class IdentityVerificationTest : public ::testing::Test
{
protected:
    // The native core has to run before newIdentity asks it for keys. The member initialisers of
    // key and otherKey run even earlier, before this body.
    IdentityVerificationTest()
    {
        kiveta::testing::startNativeCoreOnce();
        anna = newIdentity();
        other = newIdentity();
        verify = [this](QByteArray key, QByteArray message,
                        QByteArray signature) -> QCoro::Task<bool> {
            // Counted before the check is awaited, so a rejected signature counts too. The lambda
            // captures this, so verify must not be used after the fixture is gone.
            ++checks;
            co_return co_await verifySignature(key, message, signature);
        };
    }

    static Identity newIdentity()
    {
        const QByteArray secret = runTask(newSecretKey());
        return {secret, runTask(publicKeyOf(secret))};
    }

    // Anna's device d1 with the given key and generation, signed by `signer`.
    MemberRecord member(const QByteArray &leaf, const QByteArray &deviceKey, qint64 generation,
                        const Identity &signer, const Identity &claimed) const
    {
        // A valid statement has the same signer and claimed identity. Signing with other while
        // claiming anna gives a signature that does not fit the public key in the record, which is
        // how the forged cases are made.
        MemberRecord record;
        record.deviceId = QStringLiteral("d1");
        record.userId = QStringLiteral("anna");
        record.displayName = QStringLiteral("Анна");
        // The leaf is not part of the signed bytes, so it can differ from the device key without
        // spoiling the signature.
        record.signaturePublicKey = leaf;
        record.deviceSignatureKey = deviceKey;
        record.identityPublicKey = claimed.publicKey;
        record.identityGeneration = generation;
        // Signs the same bytes that checkIdentityStatement rebuilds from the record, so a verdict
        // other than forged depends on the pins alone.
        record.identitySignature =
            runTask(signWithKey(signer.secret, identityStatementBytes(record.deviceId, generation,
                                                                      deviceKey, record.userId)));
        return record;
    }

    IdentityVerdict check(const MemberRecord &m, const TrustedIdentity &pinned)
    {
        // Dereferences the four statement fields without a check, so it must not be given a record
        // like bare below, which lacks its signature.
        return runTask(checkIdentityStatement(m.deviceId, *m.deviceSignatureKey,
                                              *m.identityGeneration, *m.identityPublicKey,
                                              *m.identitySignature, m.userId, pinned, verify));
    }

    Identity anna;
    Identity other;
    int checks = 0;
    SignatureCheck verify;
    const QByteArray key = randomKey();
    const QByteArray otherKey = randomKey();
};

TrustedIdentity pinnedAs(std::optional<QString> identity, qint64 generation,
                         QMap<QString, PinnedDevice> devices = {})
{
    // The aggregate starts with the devices, whereas the parameters start with the identity;
    // std::nullopt as identity means that no key is pinned.
    return {std::move(devices), generation, std::move(identity)};
}

} // namespace

TEST_F(IdentityVerificationTest, StatementVerdicts)
{
    const QString keyText = QString::fromLatin1(key.toBase64());
    // Generation 3 with key is the reference point for d1: a statement at 2 is older, one at 3
    // must carry the same key, and one at 4 may change it.
    const QMap<QString, PinnedDevice> d1At3{{QStringLiteral("d1"), {3, keyText}}};
    // The statements are about d1, so the key text "x" is never compared; this map only makes the
    // pinned devices non-empty.
    const QMap<QString, PinnedDevice> d9At5{{QStringLiteral("d9"), {5, QStringLiteral("x")}}};
    struct Case
    {
        const char *name;
        MemberRecord statement;
        TrustedIdentity pinned;
        IdentityVerdict verdict;
    };
    // The last two rows differ in the device map. With no devices pinned, 4 is below the user's 5
    // and is replayed; with d9 pinned, even generation 1 passes for the unknown d1.
    const std::vector<Case> cases = {
        {"first sight", member(key, key, 1, anna, anna), {}, IdentityVerdict::trusted},
        {"signed by another key", member(key, key, 1, other, anna), {}, IdentityVerdict::forged},
        {"valid but another identity pinned", member(key, key, 1, anna, anna),
         pinnedAs(other.text(), 1), IdentityVerdict::changed},
        {"known device, older generation", member(key, key, 2, anna, anna),
         pinnedAs(anna.text(), 3, d1At3), IdentityVerdict::replayed},
        {"known device, same generation and key", member(key, key, 3, anna, anna),
         pinnedAs(anna.text(), 3, d1At3), IdentityVerdict::trusted},
        {"known device, same generation, other key", member(otherKey, otherKey, 3, anna, anna),
         pinnedAs(anna.text(), 3, d1At3), IdentityVerdict::replayed},
        {"known device, newer generation, other key", member(otherKey, otherKey, 4, anna, anna),
         pinnedAs(anna.text(), 3, d1At3), IdentityVerdict::trusted},
        {"no devices pinned, below the identity's generation", member(key, key, 4, anna, anna),
         pinnedAs(anna.text(), 5), IdentityVerdict::replayed},
        {"new device beside pinned ones", member(key, key, 1, anna, anna),
         pinnedAs(anna.text(), 5, d9At5), IdentityVerdict::trusted},
    };
    for (const auto &c : cases)
        EXPECT_EQ(check(c.statement, c.pinned), c.verdict) << c.name;
}

TEST_F(IdentityVerificationTest, MemberProofsAndPendingRemovals)
{
    MemberRecord bare = member(key, key, 1, anna, anna);
    // One missing field is enough for the whole statement to count as absent, although the other
    // three are still set.
    bare.identitySignature.reset();
    // Pins the leaf key itself for d1, so a leaf that differs from the vouched device key is still
    // recognised.
    const QMap<QString, PinnedDevice> leafPinned{
        {QStringLiteral("d1"), {1, QString::fromLatin1(key.toBase64())}}};
    struct Case
    {
        const char *name;
        MemberRecord member;
        TrustedIdentity pinned;
        MemberProof proof;
    };
    // The rows with another leaf carry a correctly signed statement for otherKey, which says
    // nothing about the leaf. The result then comes from the pins: no identity gives unproven, the
    // leaf pinned for d1 gives unproven, and an identity without that device gives broken.
    const std::vector<Case> cases = {
        {"no statement, never seen", bare, {}, MemberProof::unproven},
        {"no statement, pinned user", bare, pinnedAs(anna.text(), 1), MemberProof::broken},
        {"leaf is the vouched key", member(key, key, 1, anna, anna), pinnedAs(anna.text(), 1),
         MemberProof::confirmed},
        {"leaf is the vouched key, forged",
         member(key, key, 1, other, anna),
         {},
         MemberProof::broken},
        {"other leaf, never seen", member(key, otherKey, 1, anna, anna), {}, MemberProof::unproven},
        {"other leaf pinned for the device", member(key, otherKey, 1, anna, anna),
         pinnedAs(anna.text(), 1, leafPinned), MemberProof::unproven},
        {"other leaf, pinned user", member(key, otherKey, 1, anna, anna), pinnedAs(anna.text(), 1),
         MemberProof::broken},
    };
    for (const auto &c : cases)
        EXPECT_EQ(runTask(verifyMemberProof(c.member, c.pinned, verify)), c.proof) << c.name;

    // The table above ran signature checks through the same verify, so the count starts again
    // here.
    checks = 0;
    EXPECT_EQ(runTask(pendingRemovalVerdict(bare, {}, verify)), IdentityVerdict::silent);
    // The signature is forged, yet the verdict is settled, because the leaf equals the device key
    // and the function returns before checking.
    EXPECT_EQ(runTask(pendingRemovalVerdict(member(key, key, 1, other, anna), {}, verify)),
              IdentityVerdict::settled);
    // Neither silent nor settled may cost a signature check.
    EXPECT_EQ(checks, 0);
    // Once the leaf differs from the device key, the same wrong signer is noticed.
    EXPECT_EQ(runTask(pendingRemovalVerdict(member(key, otherKey, 1, other, anna), {}, verify)),
              IdentityVerdict::forged);
}

TEST_F(IdentityVerificationTest, PinnedIdentitiesAreReadLenientlyAndRememberedByKey)
{
    // Declared first so that the folders outlive the preferences kept inside them.
    kiveta::testing::TempAppFolders folders;
    Preferences preferences(QDir(folders.root()).filePath(QStringLiteral("prefs.json")));
    TrustedIdentityStore store(preferences, QStringLiteral("me"));
    // The entry the store reads for the user "me". This local hides the fixture's key, hence
    // this->key further down.
    const QString key = QStringLiteral("identity_seen_me");
    struct Case
    {
        const char *name;
        std::string stored;
        QMap<QString, TrustedIdentity> expected;
    };
    // In the boris row the fractional generation 2.7 is read as 2, and d2 is dropped while d1
    // stays. An identity of the wrong type, by contrast, leaves the whole result empty.
    const std::vector<Case> cases = {
        {"not JSON", "{", {}},
        {"identity not a text", R"({"anna":{"identity":5}})", {}},
        {"entries that are not objects are skipped",
         R"({"anna":3,"boris":{"generation":2.7,"devices":{"d1":{"key":"QQ==","generation":1},"d2":{"key":1}}}})",
         {{QStringLiteral("boris"),
           pinnedAs(std::nullopt, 2, {{QStringLiteral("d1"), {1, QStringLiteral("QQ==")}}})}}},
        {"an empty identity text pins no key",
         R"({"anna":{"identity":"","generation":4}})",
         {{QStringLiteral("anna"), pinnedAs(std::nullopt, 4)}}},
    };
    // The last row is still stored after the loop and feeds the check that follows: no identity
    // key, no devices and generation 4, so a statement at 4 is not below the floor.
    for (const auto &c : cases) {
        runTask(preferences.setString(key, QString::fromStdString(c.stored)));
        EXPECT_EQ(store.loadTrustedIdentities(), c.expected) << c.name;
    }
    // With nothing pinned, the statement is trusted on first sight instead of "changed".
    EXPECT_EQ(check(member(this->key, this->key, 4, anna, anna), store.trustedIdentityOf("anna")),
              IdentityVerdict::trusted);

    // Clears that row, so that remember starts from nothing.
    runTask(preferences.remove(key));
    runTask(store.remember("anna", "d1", this->key, 3, anna.publicKey));
    // No device key is given, so d2 does not appear among the devices, and the lower generation 2
    // does not pull the pinned 3 down.
    runTask(store.remember("anna", "d2", std::nullopt, 2, anna.publicKey));
    TrustedIdentity pinned = store.trustedIdentityOf("anna");
    EXPECT_EQ(pinned.identityKey, anna.text());
    EXPECT_EQ(pinned.generation, 3);
    EXPECT_EQ(pinned.devices.keys(), QStringList{"d1"});
    // This accessor gives the raw key bytes, while identityKey holds their base64 text.
    EXPECT_EQ(store.trustedIdentityKeyOf("anna"), anna.publicKey);

    // A different identity key starts the pin afresh: d1 is gone, and the generation becomes 1
    // although 3 was pinned before.
    runTask(store.remember("anna", "d3", otherKey, 1, other.publicKey));
    pinned = store.trustedIdentityOf("anna");
    EXPECT_EQ(pinned.identityKey, other.text());
    EXPECT_EQ(pinned.generation, 1);
    EXPECT_EQ(pinned.devices.keys(), QStringList{"d3"});
}
