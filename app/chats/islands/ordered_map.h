#pragma once
// A map from text keys to values that keeps the order in which keys were first inserted, as the
// layout's JSON objects and its merges need; lookups by key are hashed.

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace kiveta {

template<typename V>
class OrderedMap
{
public:
    using Entry = std::pair<QString, V>;

    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    auto begin() const { return m_entries.cbegin(); }
    auto end() const { return m_entries.cend(); }

    bool contains(const QString &key) const { return m_index.contains(key); }
    // Null when the key is absent.
    const V *find(const QString &key) const
    {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &m_entries[std::size_t(*it)].second;
    }

    // A present key keeps its place and takes the new value.
    void insert(const QString &key, V value)
    {
        const auto it = m_index.constFind(key);
        if (it != m_index.cend()) {
            m_entries[std::size_t(*it)].second = std::move(value);
            return;
        }
        m_index.insert(key, size());
        m_entries.emplace_back(key, std::move(value));
    }

    bool remove(const QString &key)
    {
        return removeIf([&key](const Entry &entry) { return entry.first == key; }) > 0;
    }

    // Gives the number of entries removed.
    template<typename Predicate>
    qsizetype removeIf(Predicate drop)
    {
        std::vector<Entry> kept;
        kept.reserve(m_entries.size());
        for (Entry &entry : m_entries)
            if (!drop(std::as_const(entry)))
                kept.push_back(std::move(entry));
        const qsizetype removed = size() - qsizetype(kept.size());
        // Every kept entry was moved out, so the kept list replaces the entries even when
        // nothing was dropped.
        m_entries = std::move(kept);
        if (removed == 0)
            return 0;
        m_index.clear();
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            m_index.insert(m_entries[i].first, qsizetype(i));
        return removed;
    }

    QStringList keys() const
    {
        QStringList keys;
        keys.reserve(size());
        for (const Entry &entry : m_entries)
            keys.append(entry.first);
        return keys;
    }

    // The same entries in the same order.
    bool operator==(const OrderedMap &other) const { return m_entries == other.m_entries; }

private:
    std::vector<Entry> m_entries;
    QHash<QString, qsizetype> m_index;
};

} // namespace kiveta
