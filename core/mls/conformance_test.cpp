// The MLS working group's conformance vectors, one test per file.
#include "cipher_suite.h"
#include "codec.h"
#include "crypto_primitives.h"
#include "framing.h"
#include "group.h"
#include "key_package.h"
#include "key_schedule.h"
#include "messages.h"
#include "ratchet_tree.h"
#include "secret_tree.h"
#include "test_vectors.h"
#include "tree_kem.h"
#include "tree_math.h"
#include "welcome.h"

#include <map>

#include <gtest/gtest.h>

namespace kiveta::mls {
namespace {

using testing::hex;
using testing::runVectors;
using Json = nlohmann::json;

// Returns a reference, which the cases below keep as `s` for their whole run.
const CipherSuite &suiteOf(const Json &c)
{
    return CipherSuite::get(c["cipher_suite"].get<std::uint16_t>());
}

// Checks the index arithmetic of the array form of the tree, where leaves sit at even indexes and
// parents at odd ones. With 4 leaves there are 7 nodes, the root is node 3, and its children are
// nodes 1 and 5.
TEST(Conformance, TreeMath)
{
    runVectors("tree-math.json", [](const Json &c) {
        const auto n = c["n_leaves"].get<std::uint32_t>();
        EXPECT_EQ(tree_math::nodeWidth(n), c["n_nodes"].get<std::uint32_t>());
        EXPECT_EQ(tree_math::root(n), c["root"].get<std::uint32_t>());
        for (std::uint32_t x = 0; x < tree_math::nodeWidth(n); ++x) {
            // Takes the calculation as a callable so that it runs inside the assertion. A null in
            // the vector means the node has no such relative, as a leaf has no children, and the
            // function must then throw instead of returning some number.
            auto expect = [&](const char *key, auto fn) {
                const auto &v = c[key][x];
                if (v.is_null())
                    EXPECT_THROW(fn(), MlsError) << key << " " << x;
                else
                    EXPECT_EQ(fn(), v.get<std::uint32_t>()) << key << " " << x;
            };
            expect("left", [&] { return tree_math::left(x); });
            expect("right", [&] { return tree_math::right(x); });
            // Children follow from the index alone. Parent and sibling also need the leaf count,
            // because that decides which node is the root and so has neither: node 3 is the root
            // of 4 leaves but not of 8.
            expect("parent", [&] { return tree_math::parent(x, n); });
            expect("sibling", [&] { return tree_math::sibling(x, n); });
        }
        return std::string();
    });
}

TEST(Conformance, Deserialization)
{
    runVectors("deserialization.json", [](const Json &c) {
        // Kept in a named variable because the reader only borrows it; a temporary would be gone
        // before varint() runs.
        const auto header = hex(c["vlbytes_header"]);
        Reader r(header);
        EXPECT_EQ(r.varint(), c["length"].get<std::uint64_t>());
        // The header has to be used up as well, so that a right value read from too few bytes does
        // not pass.
        EXPECT_TRUE(r.empty());
        return std::string();
    });
}

TEST(Conformance, VarintRejectsBadHeaders)
{
    // One header for each way to be wrong: c0 has the invalid prefix 3, 4001 and 80000001 both
    // spell the value 1 in two and four bytes instead of one, and 40 announces two bytes but has
    // only one.
    for (const char *bad : {"c0", "4001", "80000001", "40"}) {
        const auto bytes = fromHex(bad);
        Reader r(bytes);
        EXPECT_THROW(r.varint(), DecodeError) << bad;
    }
}

// Runs each labelled primitive against the vector. Where the output is fixed by the input the
// bytes are compared; signing and encryption are also run in our own direction and checked by
// verifying or decrypting the result.
TEST(Conformance, CryptoBasics)
{
    runVectors("crypto-basics.json", [](const Json &c) {
        const auto &s = suiteOf(c);
        const auto &ref = c["ref_hash"];
        EXPECT_EQ(s.refHash(ref["label"].get<std::string>(), hex(ref["value"])), hex(ref["out"]));

        const auto &ewl = c["expand_with_label"];
        EXPECT_EQ(s.expandWithLabel(hex(ewl["secret"]), ewl["label"].get<std::string>(),
                                    hex(ewl["context"]), ewl["length"].get<std::size_t>()),
                  hex(ewl["out"]));

        const auto &ds = c["derive_secret"];
        EXPECT_EQ(s.deriveSecret(hex(ds["secret"]), ds["label"].get<std::string>()),
                  hex(ds["out"]));

        const auto &dts = c["derive_tree_secret"];
        EXPECT_EQ(s.deriveTreeSecret(hex(dts["secret"]), dts["label"].get<std::string>(),
                                     dts["generation"].get<std::uint32_t>(),
                                     dts["length"].get<std::size_t>()),
                  hex(dts["out"]));

        const auto &swl = c["sign_with_label"];
        const auto label = swl["label"].get<std::string>();
        EXPECT_TRUE(
            s.verifyWithLabel(hex(swl["pub"]), label, hex(swl["content"]), hex(swl["signature"])));
        // Our signature is judged by verification and not by comparing it with the vector's bytes.
        const auto ours = s.signWithLabel(hex(swl["priv"]), label, hex(swl["content"]));
        EXPECT_TRUE(s.verifyWithLabel(hex(swl["pub"]), label, hex(swl["content"]), ours));
        // The label is part of what is signed, so one added letter must make the same signature
        // fail. Without this check a verifier that ignores the label would pass.
        EXPECT_FALSE(s.verifyWithLabel(hex(swl["pub"]), label + "x", hex(swl["content"]), ours));

        const auto &e = c["encrypt_with_label"];
        const auto elabel = e["label"].get<std::string>();
        // The braces fill the members in order: the encapsulated key first, then the ciphertext.
        const HpkeCiphertext given{hex(e["kem_output"]), hex(e["ciphertext"])};
        EXPECT_EQ(s.decryptWithLabel(hex(e["priv"]), elabel, hex(e["context"]), given),
                  hex(e["plaintext"]));
        // HPKE draws a new ephemeral key for each encryption, so the output differs from run to
        // run and cannot be compared with the vector. Decrypting it with the vector's private key
        // shows that both directions agree.
        const auto sealed =
            s.encryptWithLabel(hex(e["pub"]), elabel, hex(e["context"]), hex(e["plaintext"]));
        EXPECT_EQ(s.decryptWithLabel(hex(e["priv"]), elabel, hex(e["context"]), sealed),
                  hex(e["plaintext"]));
        return std::string();
    });
}

// Covers two things: the key and nonce that hide the sender data, derived here directly from the
// labels, and the per-leaf ratchets of the secret tree.
TEST(Conformance, SecretTree)
{
    runVectors("secret-tree.json", [](const Json &c) {
        const auto &s = suiteOf(c);
        const auto &sd = c["sender_data"];
        const auto ct = hex(sd["ciphertext"]);
        // The sample is the start of the ciphertext, one hash output long, or the whole ciphertext
        // if that is shorter: with a 32-byte hash, 20 bytes of ciphertext give a sample of 20. The
        // min also keeps the iterator inside the buffer.
        const Bytes sample(ct.begin(), ct.begin() + std::min(ct.size(), s.hashSize()));
        EXPECT_EQ(s.expandWithLabel(hex(sd["sender_data_secret"]), "key", sample, s.aeadKeySize()),
                  hex(sd["key"]));
        EXPECT_EQ(
            s.expandWithLabel(hex(sd["sender_data_secret"]), "nonce", sample, s.aeadNonceSize()),
            hex(sd["nonce"]));

        const auto &leaves = c["leaves"];
        // One tree serves all leaves and generations of the case, so the takes build on each
        // other. The leaf count fixes the shape of the tree and with it every derived secret.
        SecretTree tree(s, hex(c["encryption_secret"]), static_cast<std::uint32_t>(leaves.size()));
        for (std::uint32_t leaf = 0; leaf < leaves.size(); ++leaf) {
            for (const auto &g : leaves[leaf]) {
                const auto gen = g["generation"].get<std::uint32_t>();
                // Handshake and application messages have separate ratchets, so taking a
                // generation from one must leave the same generation of the other available.
                const auto hs = tree.take(s, leaf, SecretTree::Kind::Handshake, gen);
                const auto app = tree.take(s, leaf, SecretTree::Kind::Application, gen);
                EXPECT_EQ(hs.key, hex(g["handshake_key"]));
                EXPECT_EQ(hs.nonce, hex(g["handshake_nonce"]));
                EXPECT_EQ(app.key, hex(g["application_key"]));
                EXPECT_EQ(app.nonce, hex(g["application_nonce"]));
                // A generation's key is handed out once. The second take must throw, which is what
                // stops a message from being decrypted twice with the same key.
                EXPECT_THROW(tree.take(s, leaf, SecretTree::Kind::Application, gen), MlsError);
            }
        }
        return std::string();
    });
}

// Follows one group through consecutive epochs. Each epoch's secrets come from the previous init
// secret, the commit secret, the PSK secret and the serialized group context.
TEST(Conformance, KeySchedule)
{
    runVectors("key-schedule.json", [](const Json &c) {
        const auto &s = suiteOf(c);
        Bytes init = hex(c["initial_init_secret"]);
        // The vector does not number its epochs; they count up from 0 in the order of the list,
        // and the number becomes part of the context.
        std::uint64_t epoch = 0;
        for (const auto &e : c["epochs"]) {
            const GroupContext context{ProtocolVersion::Mls10,
                                       s.id(),
                                       hex(c["group_id"]),
                                       epoch++,
                                       hex(e["tree_hash"]),
                                       hex(e["confirmed_transcript_hash"]),
                                       {}};
            const auto contextBytes = serialize(context);
            // Compared before the secrets, because the context feeds their derivation: if it is
            // wrong, the mismatches that follow are only consequences.
            EXPECT_EQ(contextBytes, hex(e["group_context"]));
            const auto k = KeySchedule::fromInit(s, init, hex(e["commit_secret"]),
                                                 hex(e["psk_secret"]), contextBytes);
            EXPECT_EQ(k.joinerSecret, hex(e["joiner_secret"]));
            EXPECT_EQ(k.welcomeSecret, hex(e["welcome_secret"]));
            EXPECT_EQ(k.initSecret, hex(e["init_secret"]));
            EXPECT_EQ(k.senderDataSecret, hex(e["sender_data_secret"]));
            EXPECT_EQ(k.encryptionSecret, hex(e["encryption_secret"]));
            EXPECT_EQ(k.exporterSecret, hex(e["exporter_secret"]));
            EXPECT_EQ(k.epochAuthenticator, hex(e["epoch_authenticator"]));
            EXPECT_EQ(k.externalSecret, hex(e["external_secret"]));
            EXPECT_EQ(k.confirmationKey, hex(e["confirmation_key"]));
            EXPECT_EQ(k.membershipKey, hex(e["membership_key"]));
            EXPECT_EQ(k.resumptionPsk, hex(e["resumption_psk"]));
            // The external key pair is derived from the external secret, so this also checks the
            // step from secret to public key.
            EXPECT_EQ(KeySchedule::externalPublicKey(s, k.externalSecret), hex(e["external_pub"]));
            const auto &x = e["exporter"];
            // The vector's label is used as text, as written in the file.
            EXPECT_EQ(KeySchedule::exporter(s, k.exporterSecret, x["label"].get<std::string>(),
                                            hex(x["context"]), x["length"].get<std::size_t>()),
                      hex(x["secret"]));
            // Carries the chain into the next epoch. It uses our own value and not the vector's,
            // so an error in one epoch also shows in the later ones.
            init = k.initSecret;
        }
        return std::string();
    });
}

// Recomputes the two running hashes over a commit, and its confirmation tag, from the hash that
// stood before it.
TEST(Conformance, TranscriptHashes)
{
    runVectors("transcript-hashes.json", [](const Json &c) {
        const auto &s = suiteOf(c);
        const auto bytes = hex(c["authenticated_content"]);
        const auto commit = deserialize<AuthenticatedContent>(bytes);
        // The hash below is taken over fields that are serialized again, so the codec must give
        // back exactly the bytes that were signed.
        EXPECT_EQ(serialize(commit), bytes);
        EXPECT_EQ(commit.content.contentType(), ContentType::Commit);
        // The confirmed hash covers the signed commit without its tag; the interim hash adds
        // the tag for the next epoch.
        const auto confirmed =
            s.hash(concat(hex(c["interim_transcript_hash_before"]),
                          serializeAll(commit.wireFormat, commit.content, commit.auth.signature)));
        EXPECT_EQ(confirmed, hex(c["confirmed_transcript_hash_after"]));
        // The tag is a MAC over the confirmed hash, which is why that hash cannot include the tag
        // and has to be computed first.
        EXPECT_EQ(s.mac(hex(c["confirmation_key"]), confirmed), commit.auth.confirmationTag);
        // serialize() puts the length header in front of the tag, and the hash covers it;
        // appending the bare tag would give another result.
        EXPECT_EQ(s.hash(concat(confirmed, serialize(commit.auth.confirmationTag))),
                  hex(c["interim_transcript_hash_after"]));
        return std::string();
    });
}

TEST(Conformance, PskSecret)
{
    runVectors("psk_secret.json", [](const Json &c) {
        const auto &s = suiteOf(c);
        // The order of the vector's list is kept, because the keys are chained one after another
        // and a different order gives a different secret.
        std::vector<ExternalPsk> psks;
        for (const auto &p : c["psks"]) {
            PreSharedKeyId id;
            // The whole id, with type and nonce, goes into the derivation along with the key, so
            // each part has to be set even though no lookup takes place here.
            id.type = PskType::External;
            id.pskId = hex(p["psk_id"]);
            id.pskNonce = hex(p["psk_nonce"]);
            psks.push_back({id, hex(p["psk"])});
        }
        EXPECT_EQ(KeySchedule::pskSecret(s, psks), hex(c["psk_secret"]));
        return std::string();
    });
}

} // namespace
} // namespace kiveta::mls

namespace kiveta::mls {
namespace {

// Applies one proposal to a tree and compares both the nodes and the tree hash with the expected
// result.
TEST(Conformance, TreeOperations)
{
    runVectors("tree-operations.json", [](const Json &c) {
        const auto &s = suiteOf(c);
        auto tree = RatchetTree::fromNodes(deserialize<RatchetTreeNodes>(hex(c["tree_before"])));
        EXPECT_EQ(tree.treeHash(s), hex(c["tree_hash_before"]));
        const auto proposal = deserialize<Proposal>(hex(c["proposal"]));
        // Only an update needs the sender, whose leaf it replaces. An add carries the new leaf,
        // and a remove names the leaf to take out.
        const auto sender = c["proposal_sender"].get<LeafIndex>();
        if (const auto *add = std::get_if<AddProposal>(&proposal.value)) {
            tree.addLeaf(add->keyPackage.leafNode);
        } else if (const auto *update = std::get_if<UpdateProposal>(&proposal.value)) {
            tree.setLeaf(sender, update->leafNode);
            // The keys above the sender were shared under its old leaf, so replacing the leaf also
            // blanks its path to the root. Without this step the nodes would still differ from the
            // vector.
            tree.blankPath(sender);
        } else {
            // std::get throws for a proposal of some other type, so such a case cannot pass as a
            // remove.
            tree.removeLeaf(std::get<RemoveProposal>(proposal.value).removed);
        }
        EXPECT_EQ(serialize(tree.toNodes()), hex(c["tree_after"]));
        // The hash was already asked for on this same object before the change, so a value kept
        // from then would be noticed here.
        EXPECT_EQ(tree.treeHash(s), hex(c["tree_hash_after"]));
        return std::string();
    });
}

// Checks the views of a complete tree that joining depends on: the hash and resolution of each
// node, the parent hash chain, and the signature of each member's leaf.
TEST(Conformance, TreeValidation)
{
    runVectors("tree-validation.json", [](const Json &c) {
        const auto &s = suiteOf(c);
        const auto tree = RatchetTree::fromNodes(deserialize<RatchetTreeNodes>(hex(c["tree"])));
        const auto &hashes = c["tree_hashes"];
        const auto &resolutions = c["resolutions"];
        EXPECT_EQ(tree.nodeCount(), hashes.size());
        for (NodeIndex n = 0; n < tree.nodeCount(); ++n) {
            EXPECT_EQ(tree.nodeHash(s, n), hex(hashes[n])) << n;
            // Compared as lists, so the order counts too. Path secrets are encrypted to the nodes
            // of a resolution in that order, and sender and receiver must agree on it.
            EXPECT_EQ(tree.resolution(n), resolutions[n].get<std::vector<NodeIndex>>()) << n;
        }
        EXPECT_TRUE(tree.parentHashesValid(s));
        // Blank leaves have nothing to verify, so only members are visited. The group id and leaf
        // index are passed because a leaf made by an update or a commit signs over them.
        for (auto leaf : tree.memberLeaves())
            EXPECT_TRUE(leafSignatureValid(s, *tree.leaf(leaf), hex(c["group_id"]), leaf));
        return std::string();
    });
}

// Tests paths in both directions: the vector's update paths are merged and decrypted by each leaf
// whose keys are given, then each of those leaves makes a path of its own for the others.
TEST(Conformance, TreeKem)
{
    runVectors("treekem.json", [](const Json &c) {
        const auto &s = suiteOf(c);
        const auto groupId = hex(c["group_id"]);
        const auto base =
            RatchetTree::fromNodes(deserialize<RatchetTreeNodes>(hex(c["ratchet_tree"])));
        EXPECT_TRUE(base.parentHashesValid(s));
        std::map<LeafIndex, NodeKeys> keys;
        std::map<LeafIndex, Bytes> signers;
        for (const auto &p : c["leaves_private"]) {
            const auto leaf = p["index"].get<LeafIndex>();
            const auto priv = hex(p["encryption_priv"]);
            // Keys are filed by node index, not leaf index; leaf 3, for example, is node 6. The
            // vector gives only the private half, so the public half is computed.
            keys[leaf].set(tree_math::leafNode(leaf), {priv, primitives::x25519Public(priv)});
            signers[leaf] = hex(p["signature_priv"]);
            for (const auto &ps : p["path_secrets"]) {
                // For the nodes above a leaf the vector gives path secrets and not keys. The key
                // pair comes from the secret derived under "node", the same step a member performs
                // on receiving a path.
                const auto pair =
                    s.hpke().deriveKeyPair(s.deriveSecret(hex(ps["path_secret"]), "node"));
                keys[leaf].set(ps["node"].get<NodeIndex>(), pair);
            }
        }
        // Takes the tree as an argument because the context holds its hash. Path secrets are
        // encrypted under the context of the tree with the new path already in it, so passing
        // `base` here would make decryption fail.
        auto context = [&](const RatchetTree &tree) {
            return serialize(GroupContext{ProtocolVersion::Mls10,
                                          s.id(),
                                          groupId,
                                          c["epoch"].get<std::uint64_t>(),
                                          tree.treeHash(s),
                                          hex(c["confirmed_transcript_hash"]),
                                          {}});
        };
        for (const auto &u : c["update_paths"]) {
            const auto sender = u["sender"].get<LeafIndex>();
            const auto path = deserialize<UpdatePath>(hex(u["update_path"]));
            // Each path is an alternative to the others and not a successor, so each starts from a
            // fresh copy of the base tree.
            auto tree = base;
            // The new leaf is checked against the tree as it stood before the path, so this call
            // comes ahead of the merge.
            validateLeafNode(s, tree, path.leafNode, LeafNodeSource::Commit, groupId, sender, {});
            TreeKem::mergePath(s, tree, sender, path);
            EXPECT_EQ(tree.treeHash(s), hex(u["tree_hash_after"]));
            EXPECT_TRUE(tree.parentHashesValid(s));
            for (const auto &[leaf, own] : keys) {
                // A path holds nothing encrypted for its own sender, who already knows the
                // secrets.
                if (leaf == sender)
                    continue;
                const auto out =
                    TreeKem::decryptPath(s, tree, sender, leaf, own, path, context(tree), {});
                // The vector lists these by receiving leaf. Leaves meet the path at different
                // nodes and so may decrypt different path secrets, while the commit secret is the
                // same for all of them.
                EXPECT_EQ(out.pathSecret, hex(u["path_secrets"][leaf]));
                EXPECT_EQ(out.commitSecret, hex(u["commit_secret"]));
            }
        }
        // Our own paths from every private leaf decrypt for every other one.
        for (const auto &[sender, signer] : signers) {
            auto tree = base;
            // Changes `tree` as well as returning the secrets, so the context for encryptPath()
            // must be computed after this call.
            auto own = TreeKem::makePath(s, tree, sender, *base.leaf(sender), signer, groupId);
            const auto path = TreeKem::encryptPath(s, tree, sender, own, context(tree), {});
            EXPECT_TRUE(tree.parentHashesValid(s));
            // The receiving side begins again at the base tree and sees only the public path;
            // equal tree hashes show that it arrives at the sender's tree.
            auto received = base;
            TreeKem::mergePath(s, received, sender, path);
            EXPECT_EQ(received.treeHash(s), tree.treeHash(s));
            for (const auto &[leaf, mine] : keys) {
                if (leaf == sender)
                    continue;
                const auto out = TreeKem::decryptPath(s, received, sender, leaf, mine, path,
                                                      context(received), {});
                // The vector knows nothing of a path made here, so the sender's own commit secret
                // is the measure.
                EXPECT_EQ(out.commitSecret, own.commitSecret);
            }
        }
        return std::string();
    });
}

} // namespace
} // namespace kiveta::mls

namespace kiveta::mls {
namespace {

// Protects and unprotects a proposal, a commit and an application message. The vector's messages
// must open to the expected content, and messages built here must survive the full way out and
// back.
TEST(Conformance, MessageProtection)
{
    runVectors("message-protection.json", [](const Json &c) {
        const auto &s = suiteOf(c);
        const GroupContext gc{ProtocolVersion::Mls10,
                              s.id(),
                              hex(c["group_id"]),
                              c["epoch"].get<std::uint64_t>(),
                              hex(c["tree_hash"]),
                              hex(c["confirmed_transcript_hash"]),
                              {}};
        // Signatures of members cover the serialized group context, so the same bytes go to
        // signing and verifying.
        const auto context = serialize(gc);
        const auto membershipKey = hex(c["membership_key"]);
        const auto senderDataSecret = hex(c["sender_data_secret"]);
        const auto signer = hex(c["signature_pub"]);
        // Two members; the vectors' sender is leaf 1.
        auto freshTree = [&] { return SecretTree(s, hex(c["encryption_secret"]), 2); };

        // Builds a new secret tree for each message. Taking a key uses up its generation, so a
        // shared tree would refuse a second message of the same generation.
        auto unprotectPrivate = [&](const MlsMessage &m) {
            const auto &pm = std::get<PrivateMessage>(m.body);
            auto tree = freshTree();
            // The order is forced: the sender data names the leaf and generation, these select the
            // key, the key opens the content, and only the opened content has a signature to
            // verify.
            const auto sd = Framing::decryptSenderData(s, pm, senderDataSecret);
            const auto key =
                tree.take(s, sd.leafIndex, Framing::ratchetKind(pm.contentType), sd.generation);
            return Framing::verify(s, Framing::decryptContent(s, pm, sd, key), signer, context);
        };
        // A public message needs no secret tree: its content is readable, and the membership key
        // and the signature vouch for it.
        auto unprotectPublic = [&](const MlsMessage &m) {
            const auto content =
                Framing::fromPublic(s, std::get<PublicMessage>(m.body), membershipKey, context);
            return Framing::verify(s, content, signer, context);
        };

        // The variant is compared as a whole, so a message must match in its kind as well as in
        // its value.
        auto check = [&](const char *name, std::variant<Bytes, Proposal, Commit> expected) {
            SCOPED_TRACE(name);
            const std::string key(name);
            // The public form is optional because application data is never sent as a public
            // message; the private form is required.
            if (c.contains(key + "_pub")) {
                const auto m = deserialize<MlsMessage>(hex(c[key + "_pub"]));
                EXPECT_EQ(unprotectPublic(m).content().content, expected);
            }
            const auto m = deserialize<MlsMessage>(hex(c[key + "_priv"]));
            EXPECT_EQ(unprotectPrivate(m).content().content, expected);

            FramedContent content{gc.groupId, gc.epoch, {SenderType::Member, 1}, {}, expected};
            const auto ourPriv = hex(c["signature_priv"]);
            auto signedPriv =
                Framing::sign(s, WireFormat::PrivateMessage, content, ourPriv, context);
            // Only a commit carries a confirmation tag. Its bytes can be arbitrary here because
            // verify() gets no confirmation key, and it can be set after signing because the
            // signature does not cover it.
            if (content.contentType() == ContentType::Commit)
                signedPriv.auth.confirmationTag = Bytes(32, 7);
            auto tree = freshTree();
            // Draws the first key of leaf 1's ratchet from a fresh tree. unprotectPrivate() starts
            // from an equal tree and reaches the same key by the generation it reads in the
            // message.
            const auto messageKey = tree.next(s, 1, Framing::ratchetKind(content.contentType()));
            const MlsMessage ours{
                ProtocolVersion::Mls10,
                Framing::encrypt(s, signedPriv, messageKey, senderDataSecret, 13)};
            // The message goes through its serialized form, so the codec is tested along with the
            // encryption.
            EXPECT_EQ(unprotectPrivate(deserialize<MlsMessage>(serialize(ours))).content().content,
                      expected);
            if (content.contentType() != ContentType::Application) {
                // Signed a second time because the signature covers the wire format; the one made
                // for the private message would not verify in a public one.
                auto signedPub =
                    Framing::sign(s, WireFormat::PublicMessage, content, ourPriv, context);
                signedPub.auth.confirmationTag = signedPriv.auth.confirmationTag;
                const MlsMessage pub{ProtocolVersion::Mls10,
                                     Framing::toPublic(s, signedPub, membershipKey, context)};
                EXPECT_EQ(
                    unprotectPublic(deserialize<MlsMessage>(serialize(pub))).content().content,
                    expected);
            }
        };
        check("proposal", deserialize<Proposal>(hex(c["proposal"])));
        check("commit", deserialize<Commit>(hex(c["commit"])));
        // The decoded hex is plain Bytes, which selects the application alternative of the
        // variant, as the two calls above select proposal and commit.
        check("application", hex(c["application"]));
        return std::string();
    });
}

// Walks through what a new member does with a welcome: open its own secrets, use them to open the
// group info, check the signature on that, and confirm the key schedule.
TEST(Conformance, Welcome)
{
    runVectors("welcome.json", [](const Json &c) {
        const auto &s = suiteOf(c);
        // The decoded message needs a name because `welcome` refers into it; the same holds for
        // the key package below.
        const auto welcomeMessage = deserialize<MlsMessage>(hex(c["welcome"]));
        const auto &welcome = std::get<Welcome>(welcomeMessage.body);
        const auto kpMessage = deserialize<MlsMessage>(hex(c["key_package"]));
        const auto &kp = std::get<KeyPackage>(kpMessage.body);
        verifyKeyPackage(kp, std::nullopt);
        // A welcome can serve several new members, so the reference of the key package selects the
        // entry that the init key can open.
        const auto secrets =
            WelcomeProtection::openSecrets(s, welcome, keyPackageRef(s, kp), hex(c["init_priv"]));
        EXPECT_TRUE(secrets.has_value());
        // The expectation above only records a failure, so this return keeps the empty optional
        // from being dereferenced. A fatal assertion is not possible here, since the lambda
        // returns a string.
        if (!secrets)
            return std::string();
        // The PSK secret is an input of the derivation even when no pre-shared key is in use, so
        // it is computed from an empty list.
        const auto psk = KeySchedule::pskSecret(s, {});
        // The key for the group info depends on the joiner secret, so this can only follow
        // openSecrets().
        const auto info = WelcomeProtection::openGroupInfo(s, welcome, secrets->joinerSecret, psk);
        EXPECT_TRUE(WelcomeProtection::groupInfoSignatureValid(s, info, hex(c["signer_pub"])));
        // A new member has neither the previous init secret nor the commit secret, so its schedule
        // starts at the joiner secret and not at fromInit().
        const auto k =
            KeySchedule::fromJoiner(s, secrets->joinerSecret, psk, serialize(info.groupContext));
        // The tag matches only if the joiner arrived at the same confirmation key as the
        // committer, which ties the whole derivation together.
        EXPECT_EQ(s.mac(k.confirmationKey, info.groupContext.confirmedTranscriptHash),
                  info.confirmationTag);
        return std::string();
    });
}

} // namespace
} // namespace kiveta::mls

namespace kiveta::mls {
namespace {

// Joins from a welcome and follows the group's commits without sending anything. The epoch
// authenticator is compared after the join and after each commit; it is derived from the epoch's
// secrets, so it stands in for the rest of the state. Returns an empty string, or the reason when
// a case needs a feature that is not supported.
std::string runPassiveClient(const Json &c)
{
    const auto kpMessage = deserialize<MlsMessage>(hex(c["key_package"]));
    const KeyPackageBundle bundle{std::get<KeyPackage>(kpMessage.body), hex(c["init_priv"]),
                                  hex(c["encryption_priv"])};
    const auto welcome = deserialize<MlsMessage>(hex(c["welcome"]));
    // Stays empty when the vector gives no separate tree; the tree then has to come with the group
    // info inside the welcome.
    std::optional<RatchetTreeNodes> tree;
    if (!c["ratchet_tree"].is_null())
        tree = deserialize<RatchetTreeNodes>(hex(c["ratchet_tree"]));
    std::vector<ExternalPsk> psks;
    for (const auto &p : c["external_psks"]) {
        PreSharedKeyId id;
        // Only the id and the key are known in advance. The nonce is left unset because it belongs
        // to each single use of the key and arrives with the message that uses it.
        id.pskId = hex(p["psk_id"]);
        psks.push_back({id, hex(p["psk"])});
    }
    try {
        auto group = Group::join(std::get<Welcome>(welcome.body), bundle, hex(c["signature_priv"]),
                                 tree, psks);
        EXPECT_EQ(group.epochAuthenticator(), hex(c["initial_epoch_authenticator"]));
        for (const auto &e : c["epochs"]) {
            // Proposals go in before the commit, because a commit may name them by reference and
            // could not be resolved otherwise.
            for (const auto &p : e["proposals"])
                group.cacheProposal(deserialize<MlsMessage>(hex(p)));
            // applyCommit() returns the group of the next epoch, and the assignment replaces the
            // old one. The commits must therefore run in the order of the list.
            group = group.applyCommit(deserialize<MlsMessage>(hex(e["commit"])));
            EXPECT_EQ(group.epochAuthenticator(), hex(e["epoch_authenticator"]))
                << "epoch " << group.epoch();
        }
    } catch (const UnsupportedFeature &e) {
        // Only an unsupported feature ends a case this way. Other errors leave the function as
        // exceptions, and comparisons that failed before this point still count.
        return e.what();
    }
    return {};
}

TEST(Conformance, PassiveClientWelcome)
{
    runVectors("passive-client-welcome.json", runPassiveClient);
}

TEST(Conformance, PassiveClientHandlingCommit)
{
    runVectors("passive-client-handling-commit.json", runPassiveClient);
}

TEST(Conformance, PassiveClientRandom)
{
    runVectors("passive-client-random.json", runPassiveClient);
}

} // namespace
} // namespace kiveta::mls

namespace kiveta::mls {
namespace {

// Decodes a value and encodes it again, expecting the same bytes. That holds because the codec
// allows one encoding for each value. It does not notice two fields of equal width being swapped,
// since both directions would swap them alike; the tests that use the values cover that.
template<class T>
void expectRoundTrip(const Json &c, const char *key)
{
    // The assertion sits in a shared helper, so the key is added to the output to tell which
    // message failed.
    SCOPED_TRACE(key);
    const auto bytes = hex(c[key]);
    EXPECT_EQ(serialize(deserialize<T>(bytes)), bytes);
}

TEST(Conformance, Messages)
{
    // Entries read as MlsMessage carry the outer version and wire format, while the others are
    // bare structures. The type given here must match that, or the decoding starts at the wrong
    // byte.
    runVectors("messages.json", [](const Json &c) {
        expectRoundTrip<MlsMessage>(c, "mls_welcome");
        expectRoundTrip<MlsMessage>(c, "mls_group_info");
        expectRoundTrip<MlsMessage>(c, "mls_key_package");
        expectRoundTrip<RatchetTreeNodes>(c, "ratchet_tree");
        expectRoundTrip<GroupSecrets>(c, "group_secrets");
        expectRoundTrip<AddProposal>(c, "add_proposal");
        expectRoundTrip<UpdateProposal>(c, "update_proposal");
        expectRoundTrip<RemoveProposal>(c, "remove_proposal");
        expectRoundTrip<PreSharedKeyProposal>(c, "pre_shared_key_proposal");
        expectRoundTrip<ReInitProposal>(c, "re_init_proposal");
        expectRoundTrip<ExternalInitProposal>(c, "external_init_proposal");
        expectRoundTrip<GroupContextExtensionsProposal>(c, "group_context_extensions_proposal");
        expectRoundTrip<Commit>(c, "commit");
        expectRoundTrip<MlsMessage>(c, "public_message_application");
        expectRoundTrip<MlsMessage>(c, "public_message_proposal");
        expectRoundTrip<MlsMessage>(c, "public_message_commit");
        expectRoundTrip<MlsMessage>(c, "private_message");
        return std::string();
    });
}

// Damages well-formed messages and requires DecodeError itself, not merely some MlsError, so that
// a failure from a later stage does not count as a rejection.
TEST(Conformance, DecoderRejectsTruncatedAndTrailingBytes)
{
    const auto cases = testing::loadVectors("messages.json");
    for (const char *key :
         {"mls_welcome", "mls_key_package", "public_message_commit", "private_message"}) {
        const auto bytes = hex(cases[0][key]);
        // Cuts inside the first field, in the middle, and one byte before the end. The last is the
        // hardest to notice, because nearly everything has decoded by then.
        for (std::size_t cut : {std::size_t{1}, bytes.size() / 2, bytes.size() - 1}) {
            const Bytes truncated(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_THROW(deserialize<MlsMessage>(truncated), DecodeError) << key << " " << cut;
        }
        auto longer = bytes;
        // The message itself still decodes in full, so it is the end check in deserialize() that
        // has to reject the extra byte.
        longer.push_back(0);
        EXPECT_THROW(deserialize<MlsMessage>(longer), DecodeError) << key;
    }
}

} // namespace
} // namespace kiveta::mls
