// Marks an MLS state file as open in this process while an MlsClient handle uses it. Two clients
// on one file would each advance their own copy of the ratchets and overwrite each other's saves,
// so one of them would reuse message keys and nonces.
#pragma once

#include <string>

namespace kiveta::core {

class StateFileClaim
{
public:
    // Throws CoreFailure when a live claim holds the same file, however its path is spelt.
    explicit StateFileClaim(const std::string &path);
    ~StateFileClaim();
    StateFileClaim(const StateFileClaim &) = delete;
    StateFileClaim &operator=(const StateFileClaim &) = delete;

private:
    std::string m_path;
};

} // namespace kiveta::core
