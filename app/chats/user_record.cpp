/*
 * Reads the JSON of a person into a UserRecord. "id" and "displayName" are type-checked before the
 * first field is read, and the failures thrown here share one message.
 */
#include "app/chats/user_record.h"

#include "app/core/app_exceptions.h"
#include "app/crypto/json_fields.h"

namespace kiveta {

UserRecord readUserRecord(const nlohmann::json &json)
{
    namespace jf = json_fields;
    const QString failure = QStringLiteral("unexpected user payload");
    if (!json.is_object() || !jf::isString(json, "id") || !jf::isString(json, "displayName"))
        throw FormatException(failure);
    UserRecord user;
    user.id = jf::text(json, "id", failure);
    user.username = jf::optionalText(json, "username");
    user.displayName = jf::text(json, "displayName", failure);
    user.avatarUrl = jf::optionalText(json, "avatarUrl");
    user.email = jf::optionalText(json, "email");
    // A missing key and an explicit null both leave emailVerified empty, which keeps "not told"
    // apart from false. A text "true" or the number 1 throws.
    if (const auto verified = json.find("emailVerified");
        verified != json.end() && !verified->is_null()) {
        if (!verified->is_boolean())
            throw FormatException(failure);
        user.emailVerified = verified->get<bool>();
    }
    return user;
}

} // namespace kiveta
