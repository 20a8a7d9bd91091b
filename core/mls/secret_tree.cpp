/*
 * Hands out the message keys of an epoch, starting from one root secret. `next` and `take` both go
 * through `ratchet`, which on a sender's first use has `leafSecret` walk down the tree and turns
 * the result into that sender's two ratchets. `nodes` holds the secrets not yet consumed and
 * `ratchets` only grows, so each first use changes both. A key must be derived before its ratchet
 * is stepped past it.
 */
#include "secret_tree.h"

#include "errors.h"
#include "tree_math.h"

#include <algorithm>
#include <limits>

namespace kiveta::mls {

SecretTree::SecretTree(const CipherSuite &, const Bytes &encryptionSecret, std::uint32_t leaves)
    : leafCount(leaves)
{
    nodes.push_back({tree_math::root(leafCount), encryptionSecret});
}

// Takes the leaf's secret out of the tree, so it succeeds once per leaf. Stored nodes cover
// separate subtrees, so at most one contains the leaf. With 4 leaves and only root 3 stored, leaf
// 1 (node 2) is reached by 3, 1, 2, leaving nodes 5 and 0 for the other leaves.
Bytes SecretTree::leafSecret(const CipherSuite &suite, std::uint32_t leaf)
{
    if (leaf >= leafCount)
        throw MlsError(Refusal::UnknownMember,
                       "UnknownMember: leaf " + std::to_string(leaf) + " outside the tree");
    const auto target = tree_math::leafNode(leaf);
    auto stored = std::find_if(nodes.begin(), nodes.end(), [&](const NodeSecret &n) {
        return tree_math::inSubtree(target, n.node);
    });
    if (stored == nodes.end())
        throw MlsError(Refusal::SecretReuse, "SecretReuseError: secret of leaf " +
                                                 std::to_string(leaf) + " already used");
    // Moved out before the loop, since its `push_back` may reallocate the vector.
    auto node = stored->node;
    Bytes secret = std::move(stored->secret);
    nodes.erase(stored);
    while (node != target) {
        const auto l = tree_math::left(node);
        const auto r = tree_math::right(node);
        auto leftSecret = suite.expandWithLabel(secret, "tree", toBytes("left"), suite.hashSize());
        auto rightSecret =
            suite.expandWithLabel(secret, "tree", toBytes("right"), suite.hashSize());
        if (tree_math::inSubtree(target, l)) {
            nodes.push_back({r, std::move(rightSecret)});
            node = l;
            secret = std::move(leftSecret);
        } else {
            nodes.push_back({l, std::move(leftSecret)});
            node = r;
            secret = std::move(rightSecret);
        }
    }
    return secret;
}

SecretTree::Ratchet &SecretTree::ratchet(const CipherSuite &suite, std::uint32_t leaf, Kind kind)
{
    const auto k = static_cast<std::uint8_t>(kind);
    auto it = std::find_if(ratchets.begin(), ratchets.end(),
                           [&](const Ratchet &r) { return r.leaf == leaf && r.kind == k; });
    if (it != ratchets.end())
        return *it;
    const auto secret = leafSecret(suite, leaf);
    // Both ratchets are made at once because the leaf secret can't be fetched again. They are
    // appended in kind order, which the index below relies on. The returned reference holds only
    // until another sender's pair is added.
    ratchets.push_back(
        {leaf, 0, 0, suite.expandWithLabel(secret, "handshake", {}, suite.hashSize()), {}});
    ratchets.push_back(
        {leaf, 1, 0, suite.expandWithLabel(secret, "application", {}, suite.hashSize()), {}});
    return ratchets[ratchets.size() - 2 + k];
}

MessageKey SecretTree::keyAt(const CipherSuite &suite, const Bytes &secret,
                             std::uint32_t generation)
{
    return {generation, suite.deriveTreeSecret(secret, "key", generation, suite.aeadKeySize()),
            suite.deriveTreeSecret(secret, "nonce", generation, suite.aeadNonceSize())};
}

void SecretTree::advance(const CipherSuite &suite, Ratchet &r)
{
    if (r.generation == std::numeric_limits<std::uint32_t>::max())
        throw MlsError(Refusal::GenerationOutOfBound, "GenerationOutOfBound: ratchet exhausted");
    // Uses the old generation number, so the increment has to come after.
    r.secret = suite.deriveTreeSecret(r.secret, "secret", r.generation, suite.hashSize());
    ++r.generation;
}

MessageKey SecretTree::next(const CipherSuite &suite, std::uint32_t leaf, Kind kind)
{
    auto &r = ratchet(suite, leaf, kind);
    auto key = keyAt(suite, r.secret, r.generation);
    advance(suite, r);
    return key;
}

MessageKey SecretTree::take(const CipherSuite &suite, std::uint32_t leaf, Kind kind,
                            std::uint32_t generation)
{
    auto &r = ratchet(suite, leaf, kind);
    if (generation < r.generation) {
        // Searched before the distance check, so a kept key is found however old. A jump from 0 to
        // 1024 keeps 768 to 1023 and leaves the ratchet at 1025: 768 is still served, 767 is too
        // old, and 1024 counts as reused.
        auto it = std::find_if(r.skipped.begin(), r.skipped.end(),
                               [&](const MessageKey &k) { return k.generation == generation; });
        if (it != r.skipped.end()) {
            auto key = std::move(*it);
            r.skipped.erase(it);
            return key;
        }
        if (r.generation - generation > kMaxPast)
            throw MlsError(Refusal::TooDistantInThePast,
                           "TooDistantInThePast: generation " + std::to_string(generation));
        throw MlsError(Refusal::SecretReuse, "SecretReuseError: generation " +
                                                 std::to_string(generation) + " already used");
    }
    // Checked before any stepping, so a refused number leaves the ratchet where it was. From 5,
    // generation 1029 is accepted and 1030 is not.
    if (generation - r.generation > kMaxForward)
        throw MlsError(Refusal::TooDistantInTheFuture,
                       "TooDistantInTheFuture: generation " + std::to_string(generation));
    while (r.generation < generation) {
        r.skipped.push_back(keyAt(suite, r.secret, r.generation));
        advance(suite, r);
    }
    // Keep only the newest skipped keys; older ones count as too far in the past.
    while (r.skipped.size() > kMaxPast)
        r.skipped.erase(r.skipped.begin());
    auto key = keyAt(suite, r.secret, r.generation);
    advance(suite, r);
    return key;
}

} // namespace kiveta::mls
