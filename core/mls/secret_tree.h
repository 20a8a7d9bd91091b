// The secret tree of RFC 9420 §9: per-sender hash ratchets for handshake and application
// messages of one epoch. Node secrets are derived on demand and deleted once both children exist;
// a consumed generation's key is deleted, so a replay fails with SecretReuseError.
#pragma once

#include "bytes.h"
#include "cipher_suite.h"
#include "codec.h"

#include <cstdint>
#include <vector>

namespace kiveta::mls {

struct MessageKey
{
    std::uint32_t generation = 0;
    Bytes key;
    Bytes nonce;
    KIVETA_MLS_FIELDS(generation, key, nonce)
    bool operator==(const MessageKey &) const = default;
};

class SecretTree
{
public:
    // How far a receiver follows a ratchet ahead, and how many skipped keys it keeps behind.
    static constexpr std::uint32_t kMaxForward = 1024;
    static constexpr std::uint32_t kMaxPast = 256;

    enum class Kind : std::uint8_t { Handshake = 0, Application = 1 };

    SecretTree() = default;
    SecretTree(const CipherSuite &suite, const Bytes &encryptionSecret, std::uint32_t leaves);

    // The key for the sender's next message; advances its ratchet.
    MessageKey next(const CipherSuite &suite, std::uint32_t leaf, Kind kind);
    // The key of a received generation, deleted from the tree once returned.
    MessageKey take(const CipherSuite &suite, std::uint32_t leaf, Kind kind,
                    std::uint32_t generation);

    struct NodeSecret
    {
        std::uint32_t node = 0;
        Bytes secret;
        KIVETA_MLS_FIELDS(node, secret)
        bool operator==(const NodeSecret &) const = default;
    };
    struct Ratchet
    {
        std::uint32_t leaf = 0;
        std::uint8_t kind = 0;
        std::uint32_t generation = 0; // of `secret`
        Bytes secret;
        std::vector<MessageKey> skipped;
        KIVETA_MLS_FIELDS(leaf, kind, generation, secret, skipped)
        bool operator==(const Ratchet &) const = default;
    };

    // The tree's state, public for the state codec.
    std::uint32_t leafCount = 0;
    std::vector<NodeSecret> nodes;
    std::vector<Ratchet> ratchets;
    KIVETA_MLS_FIELDS(leafCount, nodes, ratchets)
    bool operator==(const SecretTree &) const = default;

private:
    Ratchet &ratchet(const CipherSuite &suite, std::uint32_t leaf, Kind kind);
    Bytes leafSecret(const CipherSuite &suite, std::uint32_t leaf);
    static MessageKey keyAt(const CipherSuite &suite, const Bytes &secret,
                            std::uint32_t generation);
    static void advance(const CipherSuite &suite, Ratchet &r);
};

} // namespace kiveta::mls
