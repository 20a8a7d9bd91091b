// The live native objects reached through handles, each with its type and strong count.
// Addresses from the host are looked up here and never dereferenced unchecked.
#pragma once

#include "base/handle_type.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kiveta::core {

class HandleRegistry
{
public:
    static HandleRegistry &instance();

    // Registers a new object with one strong count (handed to the host with the reply).
    std::uint64_t add(HandleType type, std::shared_ptr<void> object);
    bool retain(HandleType type, std::uint64_t address);
    // Drops one count; the object goes when the last count does. False for an unknown address.
    bool release(HandleType type, std::uint64_t address);
    // The object when the address is a live handle of that type, else null.
    std::shared_ptr<void> find(HandleType type, std::uint64_t address);
    std::int32_t strongCount(std::uint64_t address);
    // Drops every object whatever its count, at the end of the run, so stores close cleanly.
    void closeAll();

private:
    struct Entry
    {
        HandleType type;
        std::int64_t count;
        std::shared_ptr<void> object;
    };

    std::mutex m_mutex;
    std::unordered_map<std::uint64_t, Entry> m_entries;
};

} // namespace kiveta::core
