/*
 * Keeps a client's state as database rows and writes back just those that changed. Opening loads
 * the rows and remembers a digest of each. Callers then mark what they changed through the touch
 * methods, and flush rebuilds the rows of the marked parts, compares digests and hands the
 * differences to the database. The remembered image is updated after that write, so it mirrors
 * what is stored. A change that was not marked is not picked up by flush.
 */
#include "client_store.h"

#include "errors.h"
#include "state_store.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace kiveta::mls {

namespace {

// Digests serve to detect changes, which spares keeping a second copy of each row's plaintext in
// memory.
constexpr std::size_t kDigestSize = 16;

void syncFolder(const std::string &path)
{
    // A rename survives a power loss once the folder holding the name is synced. A bare file name
    // has an empty parent, hence the "." below.
    const auto folder = std::filesystem::path(path).parent_path();
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw MlsError("state folder open failed for " + path + ": " + std::strerror(errno));
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        throw MlsError("state folder sync failed for " + path + ": " + std::strerror(errno));
}

void removeDatabase(const std::string &path)
{
    // Includes SQLite's side files, since a leftover log could be applied to a new database of the
    // same name. Removing a file that does not exist is no error.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(path + suffix);
}

} // namespace

ClientStore::ClientStore(const std::string &path, const Bytes &key)
{
    // An empty file is a database that was created but never written.
    std::error_code error;
    // For a missing file file_size returns the largest value and sets `error`, so the size test
    // alone would pass.
    if (std::filesystem::file_size(path, error) > 0 && !error && !StateDatabase::isDatabase(path))
        migrate(path, key);
    m_db = std::make_unique<StateDatabase>(path, key);
    // flush writes the client row under this id whatever the state, so that row's name must not
    // depend on its contents.
    m_clientId = m_db->rowId(StateRows::client({}).name);
    const auto rows = m_db->readAll();
    if (rows.empty()) {
        // Written at once, so a state file that cannot be written fails the open rather than
        // the first change.
        touchClient();
        flush(m_loaded);
        return;
    }
    std::vector<Bytes> plains;
    plains.reserve(rows.size());
    for (const auto &row : rows)
        plains.push_back(row.plain);
    auto loaded = StateRows::load(plains);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto &meta = loaded.rows[i];
        const auto d = digest(rows[i].plain);
        if (meta.header.kind == RowKind::Client) {
            m_clientDigest = d;
            continue;
        }
        m_groups[meta.header.groupId].rows[rows[i].id] =
            Stored{meta.header.kind, meta.header.epoch, d, meta.seq};
        // Stays one past the highest number seen: rows with 4 and 9 leave 10, so a new held key
        // does not share a number with a loaded one.
        m_nextSeq = std::max(m_nextSeq, meta.seq + 1);
    }
    for (const auto &[groupId, position] : loaded.positions) {
        m_groups[groupId].position = position;
        m_nextPosition = std::max(m_nextPosition, position + 1);
    }
    m_loaded = std::move(loaded.state);
}

// The earlier format is one sealed record of the whole state. It is written into a new
// database beside it, which then replaces it by rename: a crash on the way leaves either the
// old file, read again next time, or the complete new one.
void ClientStore::migrate(const std::string &path, const Bytes &key)
{
    const auto legacy = SealedStateFile(path, key).load();
    // Throwing here leaves the old file untouched instead of starting over with an empty state.
    if (!legacy)
        throw MlsError("state file cannot be read: " + path);
    auto state = deserialize<ClientState>(*legacy);
    if (state.version != ClientState::kFormatVersion)
        throw MlsError("state file has an unknown format version");
    StateRows::normalise(state);
    const auto next = path + ".new";
    // An interrupted migration may have left a partial database, whose rows would otherwise be
    // loaded into the new one.
    removeDatabase(next);
    {
        // The nested constructor finds no file at this path, so it does not migrate again. The
        // block closes the database before the rename.
        ClientStore fresh(next, key);
        fresh.touchClient();
        for (const auto &g : state.groups)
            fresh.touchGroup(g.state.context.groupId);
        fresh.flush(state);
        // Brings the logged writes into the main file, as the rename moves that file alone.
        fresh.m_db->checkpoint();
    }
    std::filesystem::remove(next + "-wal");
    if (std::rename(next.c_str(), path.c_str()) != 0)
        throw MlsError("state file rename failed for " + path + ": " + std::strerror(errno));
    syncFolder(path);
}

Bytes ClientStore::digest(const Bytes &plain) const
{
    Bytes out(kDigestSize);
    crypto_generichash(out.data(), out.size(), plain.data(), plain.size(), nullptr, 0);
    return out;
}

void ClientStore::touchSecrets(const Bytes &groupId, std::uint64_t epoch)
{
    // Narrower than marking the whole group: just this epoch's tree rows and the held keys are
    // rebuilt.
    auto &touched = m_dirty[groupId];
    touched.epochs.insert(epoch);
    touched.held = true;
}

void ClientStore::flush(const ClientState &state)
{
    if (!dirty())
        return;
    Pending pending;
    if (m_clientDirty) {
        auto row = StateRows::client(state);
        auto d = digest(row.plain);
        if (d != m_clientDigest) {
            pending.changes.push_back({m_clientId, std::move(row.plain)});
            pending.client = std::move(d);
        }
    }
    std::map<Bytes, const GroupEntry *, BytesLess> entries;
    // A marked group that is still null after the next loop is gone from the state, and diffGroup
    // then deletes its rows.
    for (const auto &[groupId, touched] : m_dirty)
        entries[groupId] = nullptr;
    for (const auto &g : state.groups)
        if (auto it = entries.find(g.state.context.groupId); it != entries.end())
            it->second = &g;
    for (const auto &[groupId, touched] : m_dirty)
        diffGroup(groupId, entries[groupId], touched, pending);

    // If this throws, the image and the marks are unchanged, so the next flush tries the same
    // changes again; sequence numbers and positions already handed out are just skipped.
    m_db->apply(pending.changes);

    if (pending.client)
        m_clientDigest = std::move(*pending.client);
    for (auto &[groupId, rows] : pending.groups) {
        auto &image = m_groups[groupId];
        for (auto &[id, stored] : rows) {
            if (stored)
                image.rows[id] = std::move(*stored);
            else
                image.rows.erase(id);
        }
        // Drops deleted groups, and also an empty image that the lookup above has just created.
        if (image.rows.empty())
            m_groups.erase(groupId);
    }
    for (const auto &[groupId, position] : pending.positions)
        if (auto it = m_groups.find(groupId); it != m_groups.end())
            it->second.position = position;
    m_dirty.clear();
    m_clientDirty = false;
}

void ClientStore::diffGroup(const Bytes &groupId, const GroupEntry *entry, const Touched &touched,
                            Pending &out)
{
    const auto found = m_groups.find(groupId);
    const GroupImage *image = found == m_groups.end() ? nullptr : &found->second;
    // Changes are collected in `out` and not in m_groups, which must keep matching the database
    // until the write succeeds. An empty optional stands for a deletion.
    auto &changed = out.groups[groupId];
    if (!entry) {
        if (image)
            for (const auto &[id, stored] : image->rows) {
                out.changes.push_back({id, std::nullopt});
                changed[id] = std::nullopt;
            }
        return;
    }

    std::vector<StateRow> rows;
    if (touched.all) {
        std::uint64_t position = 0;
        if (image) {
            // A known group keeps its position, since a new one would alter its row and force a
            // rewrite.
            position = image->position;
        } else {
            position = m_nextPosition++;
            out.positions[groupId] = position;
        }
        rows.push_back(StateRows::group(*entry, position));
        StateRows::epochs(*entry, rows);
        StateRows::pastEpochs(*entry, rows);
        StateRows::trees(*entry, rows);
    } else {
        for (const auto epoch : touched.epochs)
            StateRows::tree(*entry, epoch, rows);
    }
    const bool heldCovered = touched.all || touched.held;
    if (heldCovered)
        for (const auto &held : entry->state.heldKeys) {
            const auto id = m_db->rowId(StateRows::heldName(groupId, held));
            const Stored *known = nullptr;
            if (image)
                if (const auto it = image->rows.find(id); it != image->rows.end())
                    known = &it->second;
            // Reusing the known number keeps an unchanged key's row, and so its digest, the same.
            const auto seq = known ? known->seq : m_nextSeq++;
            rows.push_back(StateRows::held(groupId, held, seq));
        }

    std::set<Bytes, BytesLess> written;
    for (auto &row : rows) {
        auto id = m_db->rowId(row.name);
        auto d = digest(row.plain);
        // Recorded before the digest test, because an unchanged row skips the rest and would
        // otherwise be deleted as stale below.
        written.insert(id);
        if (image)
            if (const auto it = image->rows.find(id);
                it != image->rows.end() && it->second.digest == d)
                continue;
        // Has to come before the next line, which moves `id` away.
        changed[id] = Stored{row.header.kind, row.header.epoch, d, row.seq};
        out.changes.push_back({std::move(id), std::move(row.plain)});
    }
    if (!image)
        return;
    // Tells whether this pass rebuilt rows of that kind, since only then does a row's absence mean
    // it is gone. With just epoch 7 marked, a stored tree row of epoch 7 that was not rebuilt is
    // deleted, while those of epoch 6 and the group row stay.
    const auto covered = [&](const Stored &s) {
        if (touched.all)
            return true;
        if (s.kind == RowKind::HeldKey)
            return heldCovered;
        return (s.kind == RowKind::TreeNodes || s.kind == RowKind::Ratchets) &&
               touched.epochs.count(s.epoch) > 0;
    };
    for (const auto &[id, stored] : image->rows)
        if (covered(stored) && !written.count(id)) {
            out.changes.push_back({id, std::nullopt});
            changed[id] = std::nullopt;
        }
}

} // namespace kiveta::mls
