// The ratchet tree of RFC 9420 §7: leaf and parent nodes in array form, with resolutions,
// filtered direct paths, tree hashes (cached per node) and parent hashes.
#pragma once

#include "bytes.h"
#include "cipher_suite.h"
#include "messages.h"
#include "tree_math.h"

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace kiveta::mls {

using tree_math::LeafIndex;
using tree_math::NodeIndex;

class RatchetTree
{
public:
    RatchetTree() = default;
    // Checks the node kinds by position and pads to a full tree; throws DecodeError.
    static RatchetTree fromNodes(RatchetTreeNodes nodes);
    // The ratchet_tree extension form: trailing blank nodes removed.
    RatchetTreeNodes toNodes() const;

    std::uint32_t leafCount() const { return static_cast<std::uint32_t>((m_nodes.size() + 1) / 2); }
    std::uint32_t nodeCount() const { return static_cast<std::uint32_t>(m_nodes.size()); }
    bool blank(NodeIndex node) const { return !m_nodes[node]; }
    const LeafNode *leaf(LeafIndex leaf) const;
    const ParentNode *parentNode(NodeIndex node) const;
    const Bytes &encryptionKey(NodeIndex node) const;
    std::vector<LeafIndex> memberLeaves() const;
    std::optional<LeafIndex> findLeaf(const LeafNode &leaf) const;

    LeafIndex addLeaf(const LeafNode &leaf);
    void setLeaf(LeafIndex index, const LeafNode &leaf);
    void setParent(NodeIndex node, const ParentNode &parent);
    void blankPath(LeafIndex leaf);
    void removeLeaf(LeafIndex leaf);

    std::vector<NodeIndex> resolution(NodeIndex node,
                                      const std::set<LeafIndex> &excluded = {}) const;
    struct PathStep
    {
        NodeIndex node;
        NodeIndex copathChild;
    };
    std::vector<PathStep> filteredDirectPath(LeafIndex leaf) const;

    Bytes treeHash(const CipherSuite &suite) const;
    Bytes nodeHash(const CipherSuite &suite, NodeIndex node) const;
    // The parent hash that a child on the `towards` side of `parent` must carry.
    Bytes parentHash(const CipherSuite &suite, NodeIndex parent, NodeIndex towards) const;
    // Recomputes the parent hashes along `leaf`'s filtered direct path, top down, storing them
    // in the parent nodes; returns the value the leaf itself must carry.
    Bytes updateParentHashes(const CipherSuite &suite, LeafIndex leaf);
    // RFC 9420 §7.9.2: every non-blank parent node is parent-hash valid.
    bool parentHashesValid(const CipherSuite &suite) const;

    bool operator==(const RatchetTree &other) const;

private:
    void invalidate(NodeIndex node);
    Bytes hashWithout(const CipherSuite &suite, NodeIndex node,
                      const std::set<LeafIndex> &excluded) const;
    void truncate();

    void resetHashes() const;
    void storeHash(NodeIndex node, const Bytes &hash) const;

    // Nodes are shared and never changed in place, so copying a tree to stage the next epoch
    // copies pointers, not leaves.
    std::vector<std::shared_ptr<const Node>> m_nodes;
    // Cached tree hashes, 32 bytes per node back to back, and which of them are current.
    mutable Bytes m_hashData;
    mutable std::vector<std::uint8_t> m_hashValid;
};

} // namespace kiveta::mls

namespace kiveta::mls {
void encodeValue(Writer &w, const RatchetTree &tree);
void decodeValue(Reader &r, RatchetTree &tree);
} // namespace kiveta::mls
