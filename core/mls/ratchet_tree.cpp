/*
 * Keeps the ratchet tree of an MLS group as an array in which leaves have even and parents odd
 * indexes, a null pointer marking a blank node. The array always spans a full tree, and blanks at
 * the end are cut for the wire and put back on reading. Changes replace whole nodes and clear the
 * cached hashes from there up to the root; a change of size clears them all. Tree hashes are
 * computed on demand from that cache, and parent hashes build on them, so a change that skipped
 * the clearing would yield stale values in both.
 */
#include "ratchet_tree.h"

#include "codec.h"
#include "errors.h"

#include <algorithm>

namespace kiveta::mls {

namespace tm = tree_math;

namespace {
// Both supported suites hash with SHA-256.
constexpr std::size_t kHashSize = 32;

struct ParentHashInput
{
    Bytes encryptionKey;
    Bytes parentHash;
    Bytes originalSiblingTreeHash;
    KIVETA_MLS_FIELDS(encryptionKey, parentHash, originalSiblingTreeHash)
};

// Rounds up to the node count of a full tree: 5 nodes need 4 leaves, since 2 leaves span only 3
// nodes, so the result is 7.
std::uint32_t fullNodeCount(std::size_t nodes)
{
    std::uint32_t leaves = 1;
    while (tm::nodeWidth(leaves) < nodes)
        leaves *= 2;
    return tm::nodeWidth(leaves);
}
} // namespace

RatchetTree RatchetTree::fromNodes(RatchetTreeNodes nodes)
{
    // The wire form has no blanks at its end, so a blank last node is an encoding that toNodes()
    // would not produce.
    if (nodes.empty() || !nodes.back())
        throw DecodeError("ratchet tree is empty or ends in a blank node");
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i])
            continue;
        const bool isLeafNode = std::holds_alternative<LeafNode>(nodes[i]->value);
        // The getters below take the variant's type from the index alone, so a leaf at an odd
        // index or a parent at an even one must be stopped here.
        if (isLeafNode != tm::isLeaf(static_cast<NodeIndex>(i)))
            throw DecodeError("ratchet tree node of the wrong kind at " + std::to_string(i));
    }
    RatchetTree tree;
    tree.m_nodes.resize(fullNodeCount(nodes.size()));
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i])
            tree.m_nodes[i] = std::make_shared<const Node>(std::move(*nodes[i]));
    tree.resetHashes();
    return tree;
}

RatchetTreeNodes RatchetTree::toNodes() const
{
    RatchetTreeNodes nodes;
    for (const auto &node : m_nodes)
        nodes.push_back(node ? std::optional<Node>(*node) : std::nullopt);
    while (!nodes.empty() && !nodes.back())
        nodes.pop_back();
    return nodes;
}

const LeafNode *RatchetTree::leaf(LeafIndex leaf) const
{
    // Leaf indices come from the network; check them before doubling, which could wrap.
    if (leaf >= leafCount() || !m_nodes[tm::leafNode(leaf)])
        return nullptr;
    return &std::get<LeafNode>(m_nodes[tm::leafNode(leaf)]->value);
}

const ParentNode *RatchetTree::parentNode(NodeIndex node) const
{
    if (node >= m_nodes.size() || !m_nodes[node])
        return nullptr;
    return &std::get<ParentNode>(m_nodes[node]->value);
}

const Bytes &RatchetTree::encryptionKey(NodeIndex node) const
{
    // The node must be occupied, as the result refers to the key inside the stored node.
    if (tm::isLeaf(node))
        return leaf(tm::nodeLeaf(node))->encryptionKey;
    return parentNode(node)->encryptionKey;
}

std::vector<LeafIndex> RatchetTree::memberLeaves() const
{
    std::vector<LeafIndex> out;
    for (LeafIndex i = 0; i < leafCount(); ++i)
        if (leaf(i))
            out.push_back(i);
    return out;
}

std::optional<LeafIndex> RatchetTree::findLeaf(const LeafNode &node) const
{
    for (LeafIndex i = 0; i < leafCount(); ++i)
        if (const auto *l = leaf(i); l && *l == node)
            return i;
    return std::nullopt;
}

void RatchetTree::invalidate(NodeIndex node)
{
    // The direct path does not contain the node itself, so its own mark is cleared separately.
    m_hashValid[node] = 0;
    for (auto p : tm::directPath(node, leafCount()))
        m_hashValid[p] = 0;
}

void RatchetTree::resetHashes() const
{
    m_hashData.assign(m_nodes.size() * kHashSize, 0);
    m_hashValid.assign(m_nodes.size(), 0);
}

void RatchetTree::storeHash(NodeIndex node, const Bytes &hash) const
{
    // The cache has fixed slots of kHashSize bytes. A hash of another length is not stored and
    // gets computed again at each request.
    if (hash.size() != kHashSize)
        return;
    std::copy(hash.begin(), hash.end(),
              m_hashData.begin() + static_cast<std::ptrdiff_t>(node) * kHashSize);
    m_hashValid[node] = 1;
}

bool RatchetTree::operator==(const RatchetTree &other) const
{
    if (m_nodes.size() != other.m_nodes.size())
        return false;
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        const auto &a = m_nodes[i];
        const auto &b = other.m_nodes[i];
        // Compares the contents, not the pointers, and leaves the hash cache out, since that may
        // be filled differently in equal trees.
        if (bool(a) != bool(b) || (a && *a != *b))
            return false;
    }
    return true;
}

LeafIndex RatchetTree::addLeaf(const LeafNode &leafNode)
{
    // Takes the leftmost blank leaf, so a place freed by a removal is used again before the tree
    // grows.
    LeafIndex index = 0;
    while (index < leafCount() && leaf(index))
        ++index;
    if (m_nodes.empty() || index == leafCount()) {
        // Doubling the leaves adds one root and a right half: 1 node becomes 3, then 7. Existing
        // nodes keep their indexes.
        m_nodes.resize(m_nodes.empty() ? 1 : 2 * m_nodes.size() + 1);
        resetHashes();
    }
    const auto node = tm::leafNode(index);
    m_nodes[node] = std::make_shared<const Node>(Node{leafNode});
    for (auto p : tm::directPath(node, leafCount())) {
        if (!m_nodes[p])
            continue;
        // The new member does not know the private keys of the parents above it. Listing it as
        // unmerged makes resolution() name its leaf as well. The node is const, so a changed copy
        // takes its place.
        auto parent = std::get<ParentNode>(m_nodes[p]->value);
        parent.unmergedLeaves.push_back(index);
        m_nodes[p] = std::make_shared<const Node>(Node{std::move(parent)});
    }
    invalidate(node);
    return index;
}

void RatchetTree::setLeaf(LeafIndex index, const LeafNode &leafNode)
{
    const auto node = tm::leafNode(index);
    m_nodes[node] = std::make_shared<const Node>(Node{leafNode});
    invalidate(node);
}

void RatchetTree::setParent(NodeIndex node, const ParentNode &parent)
{
    m_nodes[node] = std::make_shared<const Node>(Node{parent});
    invalidate(node);
}

// Blanks the parents above the leaf but leaves the leaf itself in place.
void RatchetTree::blankPath(LeafIndex leaf)
{
    for (auto p : tm::directPath(tm::leafNode(leaf), leafCount()))
        m_nodes[p].reset();
    invalidate(tm::leafNode(leaf));
}

void RatchetTree::removeLeaf(LeafIndex leaf)
{
    blankPath(leaf);
    // blankPath() has already cleared the hash marks of this leaf and its ancestors, so no second
    // invalidate is needed. Truncation has to follow, as it looks for blank leaves.
    m_nodes[tm::leafNode(leaf)].reset();
    truncate();
}

// RFC 9420 §7.7: drop the right half of the tree while it holds no member.
void RatchetTree::truncate()
{
    // With only leaf 0 left of four, the tree shrinks from 7 nodes to 3 and then to 1. It stops at
    // one leaf even if that is blank.
    while (leafCount() > 1) {
        const auto half = leafCount() / 2;
        bool rightEmpty = true;
        for (LeafIndex i = half; i < leafCount() && rightEmpty; ++i)
            rightEmpty = !leaf(i);
        if (!rightEmpty)
            break;
        m_nodes.resize(tm::nodeWidth(half));
        resetHashes();
    }
}

// Lists the nodes whose keys together reach the members below a node, leaving out excluded leaves.
// Take four leaves with root 3 blank, node 1 set with leaf 1 unmerged, node 5 blank, leaf 2 set
// and leaf 3 blank: the root resolves to nodes 1, 2 and 4.
std::vector<NodeIndex> RatchetTree::resolution(NodeIndex node,
                                               const std::set<LeafIndex> &excluded) const
{
    if (tm::isLeaf(node)) {
        if (!m_nodes[node] || excluded.count(tm::nodeLeaf(node)))
            return {};
        return {node};
    }
    if (m_nodes[node]) {
        std::vector<NodeIndex> out{node};
        for (auto u : std::get<ParentNode>(m_nodes[node]->value).unmergedLeaves)
            if (!excluded.count(u))
                out.push_back(tm::leafNode(u));
        return out;
    }
    auto out = resolution(tm::left(node), excluded);
    const auto right = resolution(tm::right(node), excluded);
    out.insert(out.end(), right.begin(), right.end());
    return out;
}

std::vector<RatchetTree::PathStep> RatchetTree::filteredDirectPath(LeafIndex leaf) const
{
    std::vector<PathStep> out;
    const auto start = tm::leafNode(leaf);
    for (auto p : tm::directPath(start, leafCount())) {
        const auto copath = tm::inSubtree(start, tm::left(p)) ? tm::right(p) : tm::left(p);
        // A parent whose other side has no members is left out, as there is nobody there to
        // encrypt a path secret to.
        if (!resolution(copath).empty())
            out.push_back({p, copath});
    }
    return out;
}

Bytes RatchetTree::hashWithout(const CipherSuite &suite, NodeIndex node,
                               const std::set<LeafIndex> &excluded) const
{
    // The cache holds hashes of the full tree only. With exclusions the same node hashes
    // differently, so such results are neither read from it nor stored.
    if (excluded.empty() && m_hashValid[node]) {
        const auto at = m_hashData.begin() + static_cast<std::ptrdiff_t>(node) * kHashSize;
        return Bytes(at, at + kHashSize);
    }
    Writer w;
    if (tm::isLeaf(node)) {
        const auto index = tm::nodeLeaf(node);
        encode(w, NodeType::Leaf);
        encode(w, index);
        std::optional<LeafNode> leafNode;
        if (m_nodes[node] && !excluded.count(index))
            leafNode = std::get<LeafNode>(m_nodes[node]->value);
        encode(w, leafNode);
    } else {
        encode(w, NodeType::Parent);
        std::optional<ParentNode> parent;
        if (m_nodes[node]) {
            parent = std::get<ParentNode>(m_nodes[node]->value);
            // Works on a copy: the excluded leaves vanish from the hash input, not from the tree.
            std::erase_if(parent->unmergedLeaves, [&](auto u) { return excluded.count(u) > 0; });
        }
        encode(w, parent);
        encode(w, hashWithout(suite, tm::left(node), excluded));
        encode(w, hashWithout(suite, tm::right(node), excluded));
    }
    auto hash = suite.hash(w.take());
    if (excluded.empty())
        storeHash(node, hash);
    return hash;
}

Bytes RatchetTree::nodeHash(const CipherSuite &suite, NodeIndex node) const
{
    return hashWithout(suite, node, {});
}

Bytes RatchetTree::treeHash(const CipherSuite &suite) const
{
    return nodeHash(suite, tm::root(leafCount()));
}

Bytes RatchetTree::parentHash(const CipherSuite &suite, NodeIndex parent, NodeIndex towards) const
{
    const auto &p = *parentNode(parent);
    const auto sibling =
        tm::inSubtree(towards, tm::left(parent)) ? tm::right(parent) : tm::left(parent);
    // Leaves added after this parent was last set are hidden from the sibling's hash, so adding a
    // member does not break the parent hash already stored below.
    const std::set<LeafIndex> unmerged(p.unmergedLeaves.begin(), p.unmergedLeaves.end());
    return suite.hash(serialize(
        ParentHashInput{p.encryptionKey, p.parentHash, hashWithout(suite, sibling, unmerged)}));
}

Bytes RatchetTree::updateParentHashes(const CipherSuite &suite, LeafIndex leaf)
{
    Bytes hash;
    const auto path = filteredDirectPath(leaf);
    // Runs from the root end down, because each parent's hash covers its own parentHash field,
    // which must be set first. The topmost one gets an empty value, and the last result is
    // returned for the leaf.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        auto parent = *parentNode(it->node);
        parent.parentHash = hash;
        setParent(it->node, parent);
        hash = parentHash(suite, it->node, tm::leafNode(leaf));
    }
    return hash;
}

// Each occupied parent must be vouched for from one side: some node in a child's resolution
// carries its parent hash, and the rest of that resolution is exactly the parent's unmerged leaves
// there. If node 3 has leaf 1 unmerged and node 1 resolves to nodes 1 and 2, a match at node 1
// leaves node 2, which is leaf 1, so node 3 is valid.
bool RatchetTree::parentHashesValid(const CipherSuite &suite) const
{
    for (NodeIndex p = 1; p < m_nodes.size(); p += 2) {
        const auto *parent = parentNode(p);
        if (!parent)
            continue;
        bool valid = false;
        for (auto child : {tm::left(p), tm::right(p)}) {
            const auto expected = parentHash(suite, p, child);
            auto res = resolution(child);
            std::set<NodeIndex> unmerged;
            for (auto u : parent->unmergedLeaves)
                if (tm::inSubtree(tm::leafNode(u), child))
                    unmerged.insert(tm::leafNode(u));
            for (auto d : res) {
                const Bytes *hash = nullptr;
                if (tm::isLeaf(d)) {
                    const auto *l = leaf(tm::nodeLeaf(d));
                    // Only a leaf that came from a commit carries a parent hash; others cannot
                    // vouch for a parent.
                    if (l->source == LeafNodeSource::Commit)
                        hash = &l->parentHash;
                } else {
                    hash = &parentNode(d)->parentHash;
                }
                if (!hash || *hash != expected)
                    continue;
                std::set<NodeIndex> rest(res.begin(), res.end());
                rest.erase(d);
                if (rest == unmerged) {
                    valid = true;
                    break;
                }
            }
            if (valid)
                break;
        }
        if (!valid)
            return false;
    }
    return true;
}

} // namespace kiveta::mls

namespace kiveta::mls {

void encodeValue(Writer &w, const RatchetTree &tree)
{
    encode(w, tree.toNodes());
}

void decodeValue(Reader &r, RatchetTree &tree)
{
    RatchetTreeNodes nodes;
    decode(r, nodes);
    // Assigned last, so the tree keeps its old content if decoding or the checks throw.
    tree = RatchetTree::fromNodes(std::move(nodes));
}

} // namespace kiveta::mls
