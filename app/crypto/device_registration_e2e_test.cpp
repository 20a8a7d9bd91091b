// A device registers against the real backend, announces its identity statement and keeps its
// key packages topped up; others claim them once each.

#include "app/bridge/core_functions.h"
#include "app/crypto/crypto_test_support.h"
#include "app/crypto/identity_verification.h"
#include "app/testing/run_task.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace kiveta;
using kiveta::testing::runTask;
using kiveta::testing::TestDevice;

namespace {

class DeviceRegistrationTest : public ::testing::Test
{
protected:
    // Each round takes one package of the user from the server, so the tests use it to lower the
    // stock to a chosen count.
    void claim(TestDevice &claimer, const QString &userId, int times)
    {
        DevicesApi devices(claimer.client());
        for (int i = 0; i < times; ++i)
            runTask(devices.claimKeyPackages(userId));
    }

    kiveta::testing::BackendFixture backend;
};

} // namespace

// The parts share one server state and build on each other: the single claim in the middle is
// counted in by the refill steps at the end.
TEST_F(DeviceRegistrationTest, RegistersAnnouncesAndKeepsKeyPackagesTopped)
{
    const auto anna = backend.registerAccount();
    const auto boris = backend.registerAccount();
    const QByteArray identitySecret = kiveta::testing::giveAccountIdentity(backend, anna);
    TestDevice computer(backend, anna.session);
    // Has to come before registerDevice, which signs the statement with this key. The other test
    // leaves it out and gets an unannounced device.
    computer.storeAccountIdentityKey(identitySecret);
    TestDevice borisDevice(backend, boris.session);

    const DeviceRegistration registration = computer.registerDevice();
    const DeviceRecord &device = registration.device;
    EXPECT_EQ(device.kind, DeviceKind::desktop);
    EXPECT_EQ(device.deviceName, QStringLiteral("Windows"));
    EXPECT_EQ(device.signaturePublicKey, runTask(computer.mls().signaturePublicKey()));
    EXPECT_TRUE(device.identityAnnounced);
    EXPECT_EQ(device.identityGeneration, 1);
    EXPECT_EQ(registration.keyPackages, (KeyPackageStatus{50, true}));
    const QString stampKey = DeviceRegistrar::lastResortStampKey(device.id);
    // An assertion that stops the test, because the refill steps below dereference this stamp.
    ASSERT_TRUE(computer.preferences().getInt(stampKey));

    // What another person claims carries a statement that checks out against the device key.
    DevicesApi borisDevices(borisDevice.client());
    // Takes one of the 50 uploaded packages and leaves 49 for the refill steps.
    const ClaimedKeyPackage claimed = runTask(borisDevices.claimKeyPackages(anna.session.userId));
    EXPECT_EQ(claimed.deviceId, device.id);
    EXPECT_EQ(claimed.deviceSignatureKey, device.signaturePublicKey);
    SignatureCheck verify = verifySignature;
    // The empty argument stands for no identity known beforehand, so the verdict rests on the
    // claimed statement itself.
    EXPECT_EQ(runTask(checkIdentityStatement(claimed.deviceId, *claimed.deviceSignatureKey,
                                             *claimed.identityGeneration,
                                             *claimed.identityPublicKey, *claimed.identitySignature,
                                             anna.session.userId, {}, verify)),
              IdentityVerdict::trusted);

    // Announced once: registering again sends no second statement.
    EXPECT_EQ(runTask(computer.registrar().announceStatement(device, computer.mls())),
              std::nullopt);

    struct Step
    {
        const char *name;
        int claims;
        std::optional<qint64> stampAgeMs;
        KeyPackageStatus after;
        bool stampRenewed;
    };
    const qint64 day = 86'400'000;
    // Traced from 49 packages: 29 claims leave 20, and a 27-day stamp adds nothing. With the stamp
    // set to 28 days, one ordinary package goes up with the last-resort one, giving 21. Two more
    // claims leave 19, below the limit, so 31 are added to reach 50.
    const std::vector<Step> steps = {
        {"20 left, last resort 27 days old", 29, 27 * day, {20, true}, false},
        {"20 left, last resort 28 days old", 0, 28 * day, {21, true}, true},
        {"19 left", 2, std::nullopt, {50, true}, false},
    };
    for (const auto &step : steps) {
        claim(borisDevice, anna.session.userId, step.claims);
        // The last step sets no age and so relies on the stamp that the step before it has just
        // renewed.
        if (step.stampAgeMs)
            runTask(computer.preferences().setInt(stampKey, QDateTime::currentMSecsSinceEpoch() -
                                                                *step.stampAgeMs));
        // Read after the ageing above, so a difference later can come only from the refill.
        const qint64 before = *computer.preferences().getInt(stampKey);
        EXPECT_EQ(runTask(computer.registrar().refillKeyPackages(computer.mls(), device.id)),
                  step.after)
            << step.name;
        EXPECT_EQ(*computer.preferences().getInt(stampKey) != before, step.stampRenewed)
            << step.name;
    }
}

// The account has an identity, but this computer never stores its key. The statement is skipped
// while the key packages still go up.
TEST_F(DeviceRegistrationTest, WithoutTheAccountKeyTheDeviceRegistersUnannounced)
{
    const auto anna = backend.registerAccount();
    kiveta::testing::giveAccountIdentity(backend, anna);
    TestDevice computer(backend, anna.session);
    const DeviceRegistration registration = computer.registerDevice();
    EXPECT_FALSE(registration.device.identityAnnounced);
    EXPECT_EQ(registration.keyPackages, (KeyPackageStatus{50, true}));

    // The account's generation takes precedence when present: 3 gives 4 although the device's own
    // is 7. Without it the device's 7 gives 8.
    DeviceRecord device;
    device.accountGeneration = 3;
    device.identityGeneration = 7;
    EXPECT_EQ(nextStatementGeneration(device), 4);
    device.accountGeneration.reset();
    EXPECT_EQ(nextStatementGeneration(device), 8);
}
