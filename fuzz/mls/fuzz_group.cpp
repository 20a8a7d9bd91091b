/*
 * Swaps libsodium's random source for one seeded by a call counter, then builds Alice's group and
 * lets the two other members produce messages for her. The bytes depend on how many draws came
 * before, so the source has to be installed first and the building steps have to keep their order.
 */
#include "fuzz_group.h"

#include "codec.h"
#include "key_package.h"

#include <sodium.h>

#include <cstring>

namespace kiveta::mls::fuzzing {

namespace {

// The source's whole state: one more draw anywhere shifts all later bytes, and messages saved
// earlier stop matching the group.
std::uint64_t gCounter = 0;

void deterministicBuf(void *const buf, const size_t size)
{
    unsigned char seed[randombytes_SEEDBYTES] = {};
    // Counted up before use, so two draws of the same size differ; the first has seed 1, 0, 0, ...
    // on a little-endian machine.
    ++gCounter;
    std::memcpy(seed, &gCounter, sizeof gCounter);
    randombytes_buf_deterministic(buf, size, seed);
}

uint32_t deterministicRandom()
{
    uint32_t value = 0;
    deterministicBuf(&value, sizeof value);
    return value;
}

const char *deterministicName()
{
    return "fuzz-deterministic";
}

// The empty slots are stir, uniform and close: libsodium skips the first and last and derives
// uniform from random.
randombytes_implementation gDeterministic = {deterministicName, deterministicRandom, nullptr,
                                             nullptr,           deterministicBuf,    nullptr};

Credential named(const char *name)
{
    return {CredentialType::Basic, toBytes(name), {}};
}

} // namespace

void useDeterministicRandomness()
{
    randombytes_set_implementation(&gDeterministic);
    if (sodium_init() < 0)
        std::abort();
}

FuzzGroup makeFuzzGroup()
{
    const auto &suite = CipherSuite::get(CipherSuite::kAes128Gcm);
    const Lifetime lifetime{0, ~0ull};
    const Bytes aliceKey(32, 1), bobKey(32, 2), carolKey(32, 3);
    const auto bob = createKeyPackage(suite, bobKey, named("bob"), lifetime, false);
    const auto carol = createKeyPackage(suite, carolKey, named("carol"), lifetime, false);
    auto created = Group::create(suite, toBytes("fuzz group"), aliceKey, named("alice"), lifetime);
    auto added = created.commit(verifyKeyPackages({bob.keyPackage, carol.keyPackage}, 0), {});
    FuzzGroup out{added.next, {}};
    auto bobGroup = Group::join(*added.welcome, bob, bobKey);
    auto carolGroup = Group::join(*added.welcome, carol, carolKey);

    out.samples.push_back(serialize(bobGroup.encrypt(toBytes("from bob")).message));
    out.samples.push_back(serialize(carolGroup.encrypt(toBytes("from carol")).message));
    // Only the message is kept, so both commits start from Alice's epoch: each applies to her
    // alone, not one after the other.
    out.samples.push_back(serialize(bobGroup.commit({}, {}).message));
    out.samples.push_back(serialize(carolGroup.commit({}, {bobGroup.ownLeaf()}).message));
    return out;
}

} // namespace kiveta::mls::fuzzing
