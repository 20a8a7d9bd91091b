#pragma once
// Round avatar photos pre-scaled to the sizes they are painted at, per address and pixel size,
// within a budget of bytes; the least recently used go first when it is exceeded.

#include <QHash>
#include <QImage>
#include <QPair>
#include <QString>

#include <list>

namespace kiveta {

class AvatarImageCache
{
public:
    explicit AvatarImageCache(qint64 budgetBytes)
        : m_budget(budgetBytes)
    {}

    // A null image when there is none; a hit counts as a use.
    QImage find(const QString &address, int pixels);
    void insert(const QString &address, int pixels, const QImage &image);
    // Every size of the address.
    void remove(const QString &address);
    qint64 usedBytes() const { return m_used; }

private:
    using Key = QPair<QString, int>;
    struct Entry
    {
        Key key;
        QImage image;
    };

    qint64 m_budget;
    qint64 m_used = 0;
    std::list<Entry> m_entries; // the most recently used first
    QHash<Key, std::list<Entry>::iterator> m_index;
};

} // namespace kiveta
