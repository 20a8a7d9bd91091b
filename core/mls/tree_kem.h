// TreeKEM update paths (RFC 9420 §7.4-§7.6): making a fresh path for the own leaf, and merging
// and decrypting a path received from another member.
#pragma once

#include "bytes.h"
#include "cipher_suite.h"
#include "codec.h"
#include "messages.h"
#include "ratchet_tree.h"

#include <set>
#include <vector>

namespace kiveta::mls {

// A private HPKE key for one tree node this member holds.
struct NodeKey
{
    std::uint32_t node = 0;
    Bytes privateKey;
    Bytes publicKey;
    KIVETA_MLS_FIELDS(node, privateKey, publicKey)
    bool operator==(const NodeKey &) const = default;
};

struct NodeKeys
{
    std::vector<NodeKey> keys;
    KIVETA_MLS_FIELDS(keys)
    bool operator==(const NodeKeys &) const = default;

    const Bytes *find(NodeIndex node) const;
    void set(NodeIndex node, HpkeKeyPair pair);
    // Drops keys of nodes that are now blank or carry another public key.
    void prune(const RatchetTree &tree);
};

class TreeKem
{
public:
    struct OwnPath
    {
        LeafNode leaf;
        std::vector<Bytes> pathSecrets; // one per filtered direct path node
        Bytes commitSecret;
        NodeKeys keys; // leaf and path nodes
    };

    // Blanks the leaf's direct path, installs fresh keys and parent hashes and the re-signed
    // leaf (source commit) in `tree`.
    static OwnPath makePath(const CipherSuite &suite, RatchetTree &tree, LeafIndex leaf,
                            LeafNode leafTemplate, const Bytes &signaturePrivate,
                            const Bytes &groupId);
    // Encrypts the path secrets to the copath resolutions, leaving out `joiners`.
    static UpdatePath encryptPath(const CipherSuite &suite, const RatchetTree &tree, LeafIndex leaf,
                                  const OwnPath &path, const Bytes &groupContext,
                                  const std::set<LeafIndex> &joiners);

    // Installs the sender's path in `tree` and checks its parent hash and key count.
    static void mergePath(const CipherSuite &suite, RatchetTree &tree, LeafIndex sender,
                          const UpdatePath &path);
    struct Decrypted
    {
        Bytes pathSecret; // at the common ancestor
        Bytes commitSecret;
        NodeKeys keys; // for the nodes from the common ancestor up
    };
    // Decrypts the merged path for `receiver` holding `keys`.
    static Decrypted decryptPath(const CipherSuite &suite, const RatchetTree &tree,
                                 LeafIndex sender, LeafIndex receiver, const NodeKeys &keys,
                                 const UpdatePath &path, const Bytes &groupContext,
                                 const std::set<LeafIndex> &joiners);
    // Derives node keys from the path secret of `from` upwards along the filtered path of
    // `sender`, checking them against the tree; returns the commit secret.
    static Bytes deriveFrom(const CipherSuite &suite, const RatchetTree &tree, LeafIndex sender,
                            NodeIndex from, Bytes pathSecret, NodeKeys &keys);
};

} // namespace kiveta::mls
