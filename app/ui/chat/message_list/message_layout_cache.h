#pragma once

#include <QHash>
#include <QString>

namespace kiveta {

// Measured row heights by row key at one width. A height survives inserts and moves of other
// rows; a new width drops every height, since text wraps anew.
class MessageLayoutCache
{
public:
    int width() const { return m_width; }
    // Returns true when the width changed and the cached heights were dropped.
    bool setWidth(int width);

    bool contains(const QString &key) const { return m_heights.contains(key); }
    // The measured height, or the estimate when the row was not measured at this width.
    int height(const QString &key, int estimate) const { return m_heights.value(key, estimate); }
    void store(const QString &key, int height) { m_heights.insert(key, height); }
    void invalidate(const QString &key) { m_heights.remove(key); }
    void clear() { m_heights.clear(); }
    qsizetype size() const { return m_heights.size(); }

private:
    int m_width{-1};
    QHash<QString, int> m_heights;
};

} // namespace kiveta
