#include "tree_kem.h"

#include "crypto_primitives.h"
#include "errors.h"
#include "key_package.h"

#include <algorithm>

namespace kiveta::mls {

namespace tm = tree_math;

const Bytes *NodeKeys::find(NodeIndex node) const
{
    for (const auto &k : keys)
        if (k.node == node)
            return &k.privateKey;
    return nullptr;
}

void NodeKeys::set(NodeIndex node, Bytes privateKey)
{
    for (auto &k : keys)
        if (k.node == node) {
            k.privateKey = std::move(privateKey);
            return;
        }
    keys.push_back({node, std::move(privateKey)});
}

void NodeKeys::prune(const RatchetTree &tree)
{
    std::erase_if(keys, [&](const NodeKey &k) {
        return k.node >= tree.nodeCount() || tree.blank(k.node) ||
               tree.encryptionKey(k.node) != primitives::x25519Public(k.privateKey);
    });
}

TreeKem::OwnPath TreeKem::makePath(const CipherSuite &suite, RatchetTree &tree, LeafIndex leaf,
                                   LeafNode leafTemplate, const Bytes &signaturePrivate,
                                   const Bytes &groupId)
{
    OwnPath out;
    tree.blankPath(leaf);
    const auto path = tree.filteredDirectPath(leaf);
    auto leafKey = suite.hpke().generateKeyPair();
    out.keys.set(tm::leafNode(leaf), std::move(leafKey.privateKey));
    auto secret = primitives::randomBytes(suite.hashSize());
    for (const auto &step : path) {
        auto pair = suite.hpke().deriveKeyPair(suite.deriveSecret(secret, "node"));
        tree.setParent(step.node, ParentNode{pair.publicKey, {}, {}});
        out.keys.set(step.node, std::move(pair.privateKey));
        out.pathSecrets.push_back(secret);
        secret = suite.deriveSecret(secret, "path");
    }
    out.commitSecret = std::move(secret);
    leafTemplate.encryptionKey = leafKey.publicKey;
    leafTemplate.source = LeafNodeSource::Commit;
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
    const auto steps = tree.filteredDirectPath(leaf);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        UpdatePathNode node;
        node.encryptionKey = tree.parentNode(steps[i].node)->encryptionKey;
        for (auto target : tree.resolution(steps[i].copathChild, joiners))
            node.encryptedPathSecret.push_back(suite.encryptWithLabel(
                tree.encryptionKey(target), "UpdatePathNode", groupContext, path.pathSecrets[i]));
        out.nodes.push_back(std::move(node));
    }
    return out;
}

void TreeKem::mergePath(const CipherSuite &suite, RatchetTree &tree, LeafIndex sender,
                        const UpdatePath &path)
{
    tree.blankPath(sender);
    const auto steps = tree.filteredDirectPath(sender);
    if (steps.size() != path.nodes.size())
        throw MlsError("update path has " + std::to_string(path.nodes.size()) +
                       " nodes, expected " + std::to_string(steps.size()));
    for (std::size_t i = 0; i < steps.size(); ++i)
        tree.setParent(steps[i].node, ParentNode{path.nodes[i].encryptionKey, {}, {}});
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
    if (it == steps.end())
        throw MlsError("path secret for a node outside the sender's path");
    for (; it != steps.end(); ++it) {
        auto pair = suite.hpke().deriveKeyPair(suite.deriveSecret(pathSecret, "node"));
        if (pair.publicKey != tree.parentNode(it->node)->encryptionKey)
            throw MlsError("path secret does not match the tree's public key");
        keys.set(it->node, std::move(pair.privateKey));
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
        if (!tm::inSubtree(me, steps[i].copathChild))
            continue;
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
            out.commitSecret =
                deriveFrom(suite, tree, sender, steps[i].node, out.pathSecret, out.keys);
            return out;
        }
        throw MlsError("no private key for the update path");
    }
    throw MlsError("receiver is not below the update path");
}

} // namespace kiveta::mls
