// Keeps an MLS client's state in its state database and writes, for each call, only the rows
// the call changed: the caller says what it touched (the client record, a whole group, one
// epoch's secret tree with the group's held keys, or only the held keys), and flush() compares
// those rows with what the database holds and writes the difference in one synced transaction.
// Opening a state file of the earlier single-record format moves it to the database once.
#pragma once

#include "client_state.h"
#include "state_database.h"
#include "state_rows.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace kiveta::mls {

class ClientStore
{
public:
    ClientStore(const std::string &path, const Bytes &key);

    // The state as it was read when the store opened.
    ClientState takeLoaded() { return std::move(m_loaded); }

    void touchClient() { m_clientDirty = true; }
    // Everything of the group, or its removal when the state no longer holds it.
    void touchGroup(const Bytes &groupId) { m_dirty[groupId].all = true; }
    void touchSecrets(const Bytes &groupId, std::uint64_t epoch);
    void touchHeld(const Bytes &groupId) { m_dirty[groupId].held = true; }
    bool dirty() const { return m_clientDirty || !m_dirty.empty(); }

    // Writes the touched parts of `state` in one transaction, synced before it returns. On a
    // failure nothing is written and everything stays touched.
    void flush(const ClientState &state);

private:
    struct Touched
    {
        bool all = false;
        bool held = false;
        std::set<std::uint64_t> epochs;
    };
    struct Stored
    {
        RowKind kind;
        std::uint64_t epoch;
        Bytes digest;
        std::uint64_t seq;
    };
    struct GroupImage
    {
        std::uint64_t position = 0;
        std::map<Bytes, Stored, BytesLess> rows; // by row id
    };
    struct Pending
    {
        std::vector<StateDatabase::Change> changes;
        std::map<Bytes, std::map<Bytes, std::optional<Stored>, BytesLess>, BytesLess> groups;
        std::map<Bytes, std::uint64_t, BytesLess> positions;
        std::optional<Bytes> client;
    };

    static void migrate(const std::string &path, const Bytes &key);
    void diffGroup(const Bytes &groupId, const GroupEntry *entry, const Touched &touched,
                   Pending &out);
    Bytes digest(const Bytes &plain) const;

    std::unique_ptr<StateDatabase> m_db;
    ClientState m_loaded;
    Bytes m_clientDigest;
    Bytes m_clientId;
    std::map<Bytes, GroupImage, BytesLess> m_groups;
    std::uint64_t m_nextPosition = 0;
    std::uint64_t m_nextSeq = 0;
    bool m_clientDirty = false;
    std::map<Bytes, Touched, BytesLess> m_dirty;
};

} // namespace kiveta::mls
