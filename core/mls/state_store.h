// Where the MLS client keeps its serialized state. The client calls save() before any mutating
// call returns, so an implementation must be durable and atomic.
#pragma once

#include "bytes.h"

#include <optional>
#include <string>

namespace kiveta::mls {

class StateStore
{
public:
    virtual ~StateStore() = default;
    // The last saved state, or none when nothing was saved yet.
    virtual std::optional<Bytes> load() = 0;
    virtual void save(const Bytes &state) = 0;
};

// The state file sealed with XChaCha20-Poly1305 under a 32-byte key: a random 24-byte nonce in
// front, the record kind as associated data. Written to "<path>.tmp", synced, then renamed.
class SealedStateFile : public StateStore
{
public:
    static constexpr std::string_view kRecordKind = "kiveta.mls_state.v1";

    SealedStateFile(std::string path, Bytes key);
    std::optional<Bytes> load() override;
    void save(const Bytes &state) override;

private:
    std::string m_path;
    Bytes m_key;
};

} // namespace kiveta::mls
