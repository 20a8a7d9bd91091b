/*
 * Keeps the images in a list ordered by last use, with a hash of list iterators to find them by
 * address and size; the list, the hash and the byte total must change together.
 */
#include "app/ui/widgets/avatar/avatar_image_cache.h"

namespace kiveta {

QImage AvatarImageCache::find(const QString &address, int pixels)
{
    const auto found = m_index.constFind(Key(address, pixels));
    if (found == m_index.constEnd())
        return {};
    // Splicing moves the node without copying it and keeps its iterator valid, so the index needs
    // no change.
    m_entries.splice(m_entries.begin(), m_entries, found.value());
    return m_entries.front().image;
}

void AvatarImageCache::insert(const QString &address, int pixels, const QImage &image)
{
    const Key key(address, pixels);
    if (const auto found = m_index.constFind(key); found != m_index.constEnd()) {
        m_used -= found.value()->image.sizeInBytes();
        m_entries.erase(found.value());
        m_index.erase(found);
    }
    // Checked after the removal above, so a null or oversized image still clears the old one.
    if (image.isNull() || image.sizeInBytes() > m_budget)
        return;
    m_entries.push_front({key, image});
    m_index.insert(key, m_entries.begin());
    m_used += image.sizeInBytes();
    while (m_used > m_budget) {
        // This refers into the list, so its size and key are read before pop_back.
        const Entry &oldest = m_entries.back();
        m_used -= oldest.image.sizeInBytes();
        m_index.remove(oldest.key);
        m_entries.pop_back();
    }
}

void AvatarImageCache::remove(const QString &address)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->key.first == address) {
            m_used -= it->image.sizeInBytes();
            m_index.remove(it->key);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace kiveta
