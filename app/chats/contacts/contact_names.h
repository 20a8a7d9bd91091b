#pragma once
// The local names the user gave to people, each stamped with the time it was set so that the
// account's devices agree on the newest one. An entry without a name records a removed alias.

#include <QMap>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

namespace kiveta {

struct ContactName
{
    std::optional<QString> name;
    // Milliseconds since the Unix epoch.
    qint64 setAt = 0;

    bool operator==(const ContactName &) const = default;
};

class ContactNames
{
public:
    const QMap<QString, ContactName> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }
    std::optional<QString> aliasOf(const QString &userId) const;

    // The name trimmed (empty: the alias removed), set at the given time.
    ContactNames withName(const QString &userId, const QString &name, qint64 setAt) const;
    // Takes an incoming entry only where it is newer; on equal times the local entry stays.
    ContactNames mergeNewest(const ContactNames &incoming) const;

    // {user id: {"n": name or null, "t": time}}.
    nlohmann::ordered_json toJson() const;
    // Anything but an object is no names; an entry without a numeric "t", or whose "n" is
    // neither text nor null, is skipped.
    static ContactNames fromJson(const nlohmann::ordered_json &value);

    bool operator==(const ContactNames &) const = default;

private:
    QMap<QString, ContactName> m_entries;
};

} // namespace kiveta
