#pragma once
// A person as the server describes them: found by id, by user name, or the signed-in account.

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta {

struct UserRecord
{
    QString id{};
    std::optional<QString> username{};
    QString displayName{};
    std::optional<QString> avatarUrl{};
    // The own record only.
    std::optional<QString> email{};
    std::optional<bool> emailVerified{};

    bool operator==(const UserRecord &) const = default;
};

// FormatException("unexpected user payload") without a text "id" or "displayName"; an optional
// field of another JSON type fails the read as well.
UserRecord readUserRecord(const nlohmann::json &json);

} // namespace kiveta
