/*
 * Computes tree positions from the bits of a node index, with no stored tree. The number of
 * trailing one bits is a node's level, and the child, parent and subtree functions flip or compare
 * bits around that level. The leaf count matters just where the root has to be known, as in parent
 * and directPath.
 */
#include "tree_math.h"

#include "errors.h"

namespace kiveta::mls::tree_math {

namespace {
// Rounds down, and gives 0 for both 0 and 1.
std::uint32_t log2(std::uint32_t x)
{
    std::uint32_t k = 0;
    while ((x >> k) > 1)
        ++k;
    return k;
}
} // namespace

std::uint32_t level(NodeIndex x)
{
    // Node 4 (100) has level 0, node 5 (101) level 1 and node 3 (011) level 2.
    std::uint32_t k = 0;
    while ((x >> k) & 1)
        ++k;
    return k;
}

std::uint32_t nodeWidth(std::uint32_t leafCount)
{
    return leafCount == 0 ? 0 : 2 * (leafCount - 1) + 1;
}

NodeIndex root(std::uint32_t leafCount)
{
    // Four leaves give a width of 7, whose log2 is 2, so the root is node 3.
    return (1u << log2(nodeWidth(leafCount))) - 1;
}

NodeIndex left(NodeIndex x)
{
    const auto k = level(x);
    if (k == 0)
        throw MlsError("leaf has no children");
    // For node 3 at level 2 this is 3 ^ 2 = 1; right gives 3 ^ 6 = 5.
    return x ^ (1u << (k - 1));
}

NodeIndex right(NodeIndex x)
{
    const auto k = level(x);
    if (k == 0)
        throw MlsError("leaf has no children");
    return x ^ (3u << (k - 1));
}

NodeIndex parent(NodeIndex x, std::uint32_t leafCount)
{
    if (x == root(leafCount))
        throw MlsError("root has no parent");
    const auto k = level(x);
    const auto b = (x >> (k + 1)) & 1;
    // Sets the lowest zero bit and clears the one above it. Node 5 has level 1 and b = 1, so (5 |
    // 2) ^ 4 = 3; node 1 has b = 0 and also gives 3.
    return (x | (1u << k)) ^ (b << (k + 1));
}

NodeIndex sibling(NodeIndex x, std::uint32_t leafCount)
{
    const auto p = parent(x, leafCount);
    return x < p ? right(p) : left(p);
}

bool isLeaf(NodeIndex x)
{
    return (x & 1) == 0;
}

std::vector<NodeIndex> directPath(NodeIndex x, std::uint32_t leafCount)
{
    std::vector<NodeIndex> path;
    const auto r = root(leafCount);
    while (x != r) {
        x = parent(x, leafCount);
        path.push_back(x);
    }
    return path;
}

bool inSubtree(NodeIndex x, NodeIndex ancestor)
{
    // Node 5 has a span of 1 and covers nodes 4 to 6.
    const auto span = (1u << level(ancestor)) - 1;
    return x + span >= ancestor && x <= ancestor + span;
}

NodeIndex commonAncestor(NodeIndex a, NodeIndex b)
{
    if (inSubtree(a, b))
        return b;
    if (inSubtree(b, a))
        return a;
    // Neither node contains the other, so they differ and k ends at 1 or more, which the shift by
    // k - 1 needs. Nodes 2 and 4 meet at 0 after three shifts, giving 0 + 4 - 1 = 3.
    std::uint32_t k = 0;
    while (a != b) {
        a >>= 1;
        b >>= 1;
        ++k;
    }
    return (a << k) + (1u << (k - 1)) - 1;
}

} // namespace kiveta::mls::tree_math
