/*
 * Builds, encrypts, merges and opens update paths over a RatchetTree. The sender calls makePath,
 * which changes the tree, and then encryptPath on that changed tree; a receiver calls mergePath
 * and then decryptPath, which ends in deriveFrom. Both sides walk the same filtered direct path,
 * and entries in an UpdatePath are matched to it by position. From one path secret, the label
 * "node" leads to a node's key pair and "path" to the next secret upwards, so whoever learns one
 * secret can compute those above it but not those below.
 */
#include "tree_kem.h"

#include "crypto_primitives.h"
#include "errors.h"
#include "key_package.h"
#include "parallel.h"

#include <algorithm>

namespace kiveta::mls {

namespace tm = tree_math;

// Returns a pointer into the vector, so a later set or prune can invalidate it.
const Bytes *NodeKeys::find(NodeIndex node) const
{
    for (const auto &k : keys)
        if (k.node == node)
            return &k.privateKey;
    return nullptr;
}

// Replaces an existing entry in place, which keeps one key per node and lets find stop at the
// first match.
void NodeKeys::set(NodeIndex node, HpkeKeyPair pair)
{
    for (auto &k : keys)
        if (k.node == node) {
            k.privateKey = std::move(pair.privateKey);
            k.publicKey = std::move(pair.publicKey);
            return;
        }
    keys.push_back({node, std::move(pair.privateKey), std::move(pair.publicKey)});
}

void NodeKeys::prune(const RatchetTree &tree)
{
    // The range test comes first so that the tree is not asked about nodes it no longer has after
    // shrinking.
    std::erase_if(keys, [&](const NodeKey &k) {
        return k.node >= tree.nodeCount() || tree.blank(k.node) ||
               tree.encryptionKey(k.node) != k.publicKey;
    });
}

TreeKem::OwnPath TreeKem::makePath(const CipherSuite &suite, RatchetTree &tree, LeafIndex leaf,
                                   LeafNode leafTemplate, const Bytes &signaturePrivate,
                                   const Bytes &groupId)
{
    OwnPath out;
    // Clearing the whole direct path first leaves the nodes that the filter drops blank, instead
    // of holding keys from an earlier path.
    tree.blankPath(leaf);
    const auto path = tree.filteredDirectPath(leaf);
    auto leafKey = suite.hpke().generateKeyPair();
    // Passed as a copy, because the leaf below still needs the public key.
    out.keys.set(tm::leafNode(leaf), leafKey);
    auto secret = primitives::randomBytes(suite.hashSize());
    // For three steps, pathSecrets receives s0, s1 and s2, and the commit secret is s3. With no
    // steps, the commit secret is the random start value itself.
    for (const auto &step : path) {
        auto pair = suite.hpke().deriveKeyPair(suite.deriveSecret(secret, "node"));
        tree.setParent(step.node, ParentNode{pair.publicKey, {}, {}});
        out.keys.set(step.node, std::move(pair));
        out.pathSecrets.push_back(secret);
        secret = suite.deriveSecret(secret, "path");
    }
    out.commitSecret = std::move(secret);
    leafTemplate.encryptionKey = leafKey.publicKey;
    leafTemplate.source = LeafNodeSource::Commit;
    // The parent hashes cover the new parent keys, so the parents must be in place first. The leaf
    // then needs its key, source and parent hash before it is signed, since changing them
    // afterwards would break the signature.
    leafTemplate.parentHash = tree.updateParentHashes(suite, leaf);
    signLeafNode(suite, leafTemplate, signaturePrivate, groupId, leaf);
    tree.setLeaf(leaf, leafTemplate);
    out.leaf = std::move(leafTemplate);
    return out;
}

UpdatePath TreeKem::encryptPath(const CipherSuite &suite, const RatchetTree &tree, LeafIndex leaf,
                                const OwnPath &path, const Bytes &groupContext,
                                const std::set<LeafIndex> &joiners)
{
    UpdatePath out;
    out.leafNode = path.leaf;
    struct Target
    {
        std::size_t step;
        NodeIndex node;
        HpkeCiphertext *slot;
    };
    // One flat list of single encryptions spreads the work evenly: steps with resolutions of 1 and
    // 4 nodes give 5 tasks, not 2 uneven ones.
    std::vector<Target> targets;
    const auto steps = tree.filteredDirectPath(leaf);
    out.nodes.resize(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        out.nodes[i].encryptionKey = tree.parentNode(steps[i].node)->encryptionKey;
        const auto resolution = tree.resolution(steps[i].copathChild, joiners);
        // Sized before pointers into it are taken, since a later resize would leave the slots
        // dangling.
        out.nodes[i].encryptedPathSecret.resize(resolution.size());
        for (std::size_t j = 0; j < resolution.size(); ++j)
            targets.push_back({i, resolution[j], &out.nodes[i].encryptedPathSecret[j]});
    }
    // Each task writes its own slot, so the tasks need no lock among themselves.
    parallelFor(targets.size(), [&](std::size_t t) {
        const auto &target = targets[t];
        *target.slot = suite.encryptWithLabel(tree.encryptionKey(target.node), "UpdatePathNode",
                                              groupContext, path.pathSecrets[target.step]);
    });
    return out;
}

void TreeKem::mergePath(const CipherSuite &suite, RatchetTree &tree, LeafIndex sender,
                        const UpdatePath &path)
{
    // The tree is modified before the checks are through, so a throw can leave it with a partly
    // merged path.
    tree.blankPath(sender);
    const auto steps = tree.filteredDirectPath(sender);
    // The loop below indexes path.nodes by step and depends on equal lengths.
    if (steps.size() != path.nodes.size())
        throw MlsError("update path has " + std::to_string(path.nodes.size()) +
                       " nodes, expected " + std::to_string(steps.size()));
    for (std::size_t i = 0; i < steps.size(); ++i)
        tree.setParent(steps[i].node, ParentNode{path.nodes[i].encryptionKey, {}, {}});
    // Recomputed from the keys just installed, so the leaf must have been made for exactly these
    // parents.
    const auto expected = tree.updateParentHashes(suite, sender);
    if (path.leafNode.source != LeafNodeSource::Commit || path.leafNode.parentHash != expected)
        throw MlsError("update path leaf has an invalid parent hash");
    tree.setLeaf(sender, path.leafNode);
}

Bytes TreeKem::deriveFrom(const CipherSuite &suite, const RatchetTree &tree, LeafIndex sender,
                          NodeIndex from, Bytes pathSecret, NodeKeys &keys)
{
    const auto steps = tree.filteredDirectPath(sender);
    auto it = std::find_if(steps.begin(), steps.end(),
                           [&](const RatchetTree::PathStep &s) { return s.node == from; });
    // The secret belongs to one node, so the walk must begin there. With path A, B, C and a start
    // at B, keys are set for B and C and the result is two "path" derivations past the input.
    if (it == steps.end())
        throw MlsError("path secret for a node outside the sender's path");
    for (; it != steps.end(); ++it) {
        auto pair = suite.hpke().deriveKeyPair(suite.deriveSecret(pathSecret, "node"));
        // Compared before the key is stored, so a wrong secret adds no key for this node; keys set
        // for lower nodes remain in the output.
        if (pair.publicKey != tree.parentNode(it->node)->encryptionKey)
            throw MlsError("path secret does not match the tree's public key");
        keys.set(it->node, std::move(pair));
        pathSecret = suite.deriveSecret(pathSecret, "path");
    }
    return pathSecret;
}

TreeKem::Decrypted TreeKem::decryptPath(const CipherSuite &suite, const RatchetTree &tree,
                                        LeafIndex sender, LeafIndex receiver, const NodeKeys &keys,
                                        const UpdatePath &path, const Bytes &groupContext,
                                        const std::set<LeafIndex> &joiners)
{
    const auto steps = tree.filteredDirectPath(sender);
    const auto me = tm::leafNode(receiver);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // The receiver is below one copath child. For sender node 0 and receiver node 4 in a
        // four-leaf tree, the children are 2 and 5; 5 spans nodes 4 to 6, so the second step
        // applies.
        if (!tm::inSubtree(me, steps[i].copathChild))
            continue;
        // Ciphertexts carry no node index and pair with the resolution by position, so joiners
        // must be the set that encryptPath was given.
        const auto res = tree.resolution(steps[i].copathChild, joiners);
        if (res.size() != path.nodes[i].encryptedPathSecret.size())
            throw MlsError("update path node has the wrong number of ciphertexts");
        for (std::size_t j = 0; j < res.size(); ++j) {
            const auto *priv = keys.find(res[j]);
            if (!priv)
                continue;
            Decrypted out;
            out.pathSecret = suite.decryptWithLabel(*priv, "UpdatePathNode", groupContext,
                                                    path.nodes[i].encryptedPathSecret[j]);
            // The path secret goes in as a copy, because deriveFrom advances its own while the
            // result keeps the one for the common ancestor.
            out.commitSecret =
                deriveFrom(suite, tree, sender, steps[i].node, out.pathSecret, out.keys);
            return out;
        }
        // Higher steps encrypt to other subtrees, so searching on would not help.
        throw MlsError("no private key for the update path");
    }
    throw MlsError("receiver is not below the update path");
}

} // namespace kiveta::mls
