// The MLS client's earlier state file: the whole serialized client state as one record. The
// client store reads it once and moves it to the state database; writing it serves fixtures and
// benchmarks that start from a state in that format.
#pragma once

#include "bytes.h"

#include <optional>
#include <string>

namespace kiveta::mls {

// The state file sealed with XChaCha20-Poly1305 under a 32-byte key: a random 24-byte nonce in
// front, the record kind as associated data. Written to "<path>.tmp", synced, then renamed.
class SealedStateFile
{
public:
    static constexpr std::string_view kRecordKind = "kiveta.mls_state.v1";

    SealedStateFile(std::string path, Bytes key);
    // None when there is no file.
    std::optional<Bytes> load();
    void save(const Bytes &state);

private:
    std::string m_path;
    Bytes m_key;
};

} // namespace kiveta::mls
