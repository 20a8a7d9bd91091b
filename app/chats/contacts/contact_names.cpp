/*
 * Keeps a map from user id to a name and the time it was set; a change returns a new copy and
 * leaves the original as it was. Removing an alias keeps its entry with no name, so that a newer
 * removal can beat an older alias in a merge. The JSON form carries both the name and the time, so
 * merges still work after storage or transfer.
 */
#include "app/chats/contacts/contact_names.h"

#include <cmath>

namespace kiveta {

using Json = nlohmann::ordered_json;

std::optional<QString> ContactNames::aliasOf(const QString &userId) const
{
    const auto it = m_entries.constFind(userId);
    // None covers both an unknown user and an alias that was removed.
    return it == m_entries.cend() ? std::nullopt : it->name;
}

ContactNames ContactNames::withName(const QString &userId, const QString &name,
                                    qint64 setAt) const
{
    ContactNames changed = *this;
    const QString trimmed = name.trimmed();
    changed.m_entries.insert(userId, {trimmed.isEmpty() ? std::nullopt
                                                        : std::optional<QString>(trimmed),
                                      setAt});
    return changed;
}

ContactNames ContactNames::mergeNewest(const ContactNames &incoming) const
{
    ContactNames merged = *this;
    for (auto it = incoming.m_entries.cbegin(); it != incoming.m_entries.cend(); ++it) {
        const auto local = merged.m_entries.constFind(it.key());
        // A local time of 10 gives way to 20 but not to 10, and an incoming entry without a name
        // replaces a named one by the same rule.
        if (local == merged.m_entries.cend() || local->setAt < it->setAt)
            merged.m_entries.insert(it.key(), *it);
    }
    return merged;
}

Json ContactNames::toJson() const
{
    Json object = Json::object();
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        Json entry;
        entry["n"] = it->name ? Json(it->name->toStdString()) : Json(nullptr);
        entry["t"] = it->setAt;
        object[it.key().toStdString()] = std::move(entry);
    }
    return object;
}

namespace {

std::optional<qint64> timeOf(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (!value.is_number_float())
        return std::nullopt;
    const double truncated = std::trunc(value.get<double>());
    // Casting a double outside the qint64 range is undefined; the bound lies just under 2^63,
    // about 9.22e18. Infinity and NaN are refused too.
    if (!std::isfinite(truncated) || std::abs(truncated) >= 9.2e18)
        return std::nullopt;
    return qint64(truncated);
}

} // namespace

ContactNames ContactNames::fromJson(const Json &value)
{
    ContactNames names;
    if (!value.is_object())
        return names;
    for (const auto &[userId, entry] : value.items()) {
        // Indexing a const JSON object by a missing key is undefined, so "t" is looked for first.
        if (!entry.is_object() || !entry.contains("t"))
            continue;
        const std::optional<qint64> setAt = timeOf(entry["t"]);
        if (!setAt)
            continue;
        ContactName name{std::nullopt, *setAt};
        if (entry.contains("n")) {
            if (entry["n"].is_string())
                name.name = QString::fromStdString(entry["n"].get<std::string>());
            else if (!entry["n"].is_null())
                continue;
        }
        names.m_entries.insert(QString::fromStdString(userId), name);
    }
    return names;
}

} // namespace kiveta
