// The outbox store of one account: messages encrypted and waiting to be posted, sealed row by
// row, listed in the order they were first put.
#pragma once

#include "base/handle_type.h"
#include "store/sqlite_database.h"
#include "store/store_key.h"
#include "wire/records.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kiveta::core {

class Outbox
{
public:
    static constexpr HandleType kHandleType = HandleType::Outbox;

    // A wrong key or a damaged file throws CoreFailure.
    Outbox(const std::string &path, ByteView key);

    void putAll(const std::vector<OutboxRecord> &records);
    void remove(const std::string &id);
    std::uint32_t countRefusal(const std::string &id);
    std::vector<OutboxRecord> entries();

private:
    StoreKey m_key;
    std::mutex m_mutex;
    std::unique_ptr<SqliteDatabase> m_db;
};

} // namespace kiveta::core
