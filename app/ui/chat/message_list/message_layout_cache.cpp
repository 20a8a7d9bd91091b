/*
 * Ties the cached heights to one width; as that starts at -1, even a first width of 0 counts as a
 * change.
 */
#include "app/ui/chat/message_list/message_layout_cache.h"

namespace kiveta {

bool MessageLayoutCache::setWidth(int width)
{
    if (width == m_width)
        return false;
    m_width = width;
    m_heights.clear();
    return true;
}

} // namespace kiveta
