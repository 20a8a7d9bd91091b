// How an MLS client's state is cut into rows of the state database, so that a call writes only
// what it changed: one row for the client's key packages and used welcomes; per group a small
// head (current epoch, pending commit), one row per epoch state (written once, when the epoch
// is made), one per kept past epoch, and the secret trees as one row of node secrets per epoch
// plus one row per sender's ratchets; one row per held message key.
#pragma once

#include "bytes.h"
#include "client_state.h"
#include "codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace kiveta::mls {

// Orders byte strings for map keys. std::less on them trips GCC 12's -Wstringop-overread at -O3.
struct BytesLess
{
    bool operator()(const Bytes &a, const Bytes &b) const
    {
        const auto n = std::min(a.size(), b.size());
        const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
        return c < 0 || (c == 0 && a.size() < b.size());
    }
};

enum class RowKind : std::uint8_t {
    Client = 1,
    Group = 2,
    Epoch = 3,
    PastEpoch = 4,
    TreeNodes = 5,
    Ratchets = 6,
    HeldKey = 7,
};
bool knownValue(RowKind kind);

// What every row starts with; `epoch` is the group's current epoch for a Group row.
struct RowHeader
{
    RowKind kind = RowKind::Client;
    Bytes groupId;
    std::uint64_t epoch = 0;
    KIVETA_MLS_FIELDS(kind, groupId, epoch)
};

struct StateRow
{
    RowHeader header;
    Bytes name; // what the row's id is derived from
    Bytes plain;
    std::uint64_t seq = 0; // a held key's place in its group's list
};

class StateRows
{
public:
    static StateRow client(const ClientState &state);
    static StateRow group(const GroupEntry &entry, std::uint64_t position);
    // The current epoch and, with a pending commit, the epoch it leads to.
    static void epochs(const GroupEntry &entry, std::vector<StateRow> &out);
    static void pastEpochs(const GroupEntry &entry, std::vector<StateRow> &out);
    // The secret tree of `epoch` if the group still keeps one.
    static void tree(const GroupEntry &entry, std::uint64_t epoch, std::vector<StateRow> &out);
    // Every secret tree the group keeps.
    static void trees(const GroupEntry &entry, std::vector<StateRow> &out);
    static Bytes heldName(const Bytes &groupId, const HeldKey &held);
    static StateRow held(const Bytes &groupId, const HeldKey &held, std::uint64_t seq);

    // Rebuilds the state from all rows; `positions` receives each group's place.
    struct Loaded
    {
        ClientState state;
        std::map<Bytes, std::uint64_t, BytesLess> positions;
        std::vector<StateRow> rows; // per row read, in order: its header and seq only
    };
    static Loaded load(const std::vector<Bytes> &plains);

    // A client state as the rows store it: a pending commit's next epoch carries no past
    // epochs or held keys of its own (they are the live epoch's when it is merged).
    static void normalise(ClientState &state);
};

} // namespace kiveta::mls
