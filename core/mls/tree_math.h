// Array-based left-balanced binary tree arithmetic of RFC 9420 §4.2 and Appendix C. Nodes are
// numbered in-order; leaves have even indices. Trees are always full (a power of two leaves).
#pragma once

#include <cstdint>
#include <vector>

namespace kiveta::mls::tree_math {

using NodeIndex = std::uint32_t;
using LeafIndex = std::uint32_t;

std::uint32_t level(NodeIndex x);
std::uint32_t nodeWidth(std::uint32_t leafCount);
NodeIndex root(std::uint32_t leafCount);
NodeIndex left(NodeIndex x);
NodeIndex right(NodeIndex x);
NodeIndex parent(NodeIndex x, std::uint32_t leafCount);
NodeIndex sibling(NodeIndex x, std::uint32_t leafCount);
bool isLeaf(NodeIndex x);
inline NodeIndex leafNode(LeafIndex leaf)
{
    return 2 * leaf;
}
inline LeafIndex nodeLeaf(NodeIndex x)
{
    return x / 2;
}
// Ancestors of x from its parent up to and including the root.
std::vector<NodeIndex> directPath(NodeIndex x, std::uint32_t leafCount);
// Whether `ancestor` is `x` itself or lies above it.
bool inSubtree(NodeIndex x, NodeIndex ancestor);
NodeIndex commonAncestor(NodeIndex a, NodeIndex b);

} // namespace kiveta::mls::tree_math
