#include "app/ui/chat/message_list/message_list_layout.h"

#include "app/ui/chat/message_list/message_row_provider.h"

#include <algorithm>
#include <cmath>

namespace kiveta {

namespace {

// Each pass measures at least one more row, so this only bounds a provider whose heights keep
// changing between measurements.
constexpr int kMaxSettlePasses = 64;

} // namespace

MessageListLayout::MessageListLayout(MessageRowProvider *provider)
    : m_provider(provider)
{}

int MessageListLayout::rowWidth() const
{
    return std::max(0, m_width - 2 * kSideInset);
}

int MessageListLayout::maxScroll() const
{
    return std::max(0, m_contentHeight - m_height);
}

int MessageListLayout::bottomGap() const
{
    return std::max(0, m_height - m_contentHeight);
}

bool MessageListLayout::dividerShown() const
{
    return m_showDivider && m_split >= 0 && m_split <= rowCount();
}

bool MessageListLayout::isMeasured(int index) const
{
    return index >= 0 && index < rowCount() && m_measured[size_t(index)];
}

int MessageListLayout::indexOfKey(const QString &key) const
{
    if (m_keyIndexStale) {
        m_keyIndex.clear();
        m_keyIndex.reserve(m_keys.size());
        for (int i = 0; i < rowCount(); ++i)
            m_keyIndex.insert(m_keys[i], i);
        m_keyIndexStale = false;
    }
    return m_keyIndex.value(key, -1);
}

void MessageListLayout::setViewport(int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == m_width && height == m_height)
        return;
    const bool widthChanged = width != m_width;
    // A taller or shorter viewport (the composer grows, the window is resized) keeps the rows
    // at their distance from the bottom edge, where the latest rows and the reader's eyes are.
    if (!m_followLatest && !m_placeAtSplit)
        m_anchorY += height - m_height;
    m_width = width;
    m_height = height;
    if (widthChanged && m_cache.setWidth(rowWidth())) {
        for (int i = 0; i < rowCount(); ++i) {
            m_heights[size_t(i)] = m_provider->estimatedHeight(i, rowWidth());
            m_measured[size_t(i)] = 0;
        }
    }
    settle();
}

void MessageListLayout::setDividerHeight(int height)
{
    m_dividerHeight = std::max(0, height);
    settle();
}

void MessageListLayout::takeRows(int first, int count)
{
    const int width = rowWidth();
    for (int i = first; i < first + count; ++i) {
        const QString key = m_provider->rowKey(i);
        const bool known = m_cache.contains(key);
        m_keys.insert(i, key);
        m_heights.insert(m_heights.begin() + i,
                         m_cache.height(key, known ? 0 : m_provider->estimatedHeight(i, width)));
        m_measured.insert(m_measured.begin() + i, known ? 1 : 0);
    }
    m_keyIndexStale = true;
}

void MessageListLayout::reset(int splitIndex, bool openAtSplit, bool showDivider)
{
    m_keys.clear();
    m_heights.clear();
    m_measured.clear();
    takeRows(0, m_provider->rowCount());
    m_split = std::clamp(splitIndex, 0, rowCount());
    m_showDivider = showDivider;
    m_arrivedBelow = false;
    m_placeAtSplit = openAtSplit && m_split < rowCount();
    m_followLatest = !m_placeAtSplit;
    m_offset = 0;
    settle();
}

void MessageListLayout::rowsInserted(int first, int count)
{
    const int before = rowCount();
    first = std::clamp(first, 0, before);
    if (count <= 0)
        return;
    takeRows(first, count);
    // Older rows loaded above are read history: the split moves down with the rows it held.
    if (first < m_split || (first == 0 && before > 0))
        m_split += count;
    if (first <= m_anchorIndex && before > 0)
        m_anchorIndex += count;
    if (first == before && before > 0 && !m_followLatest)
        m_arrivedBelow = true;
    settle();
}

void MessageListLayout::rowsRemoved(int first, int count)
{
    first = std::clamp(first, 0, rowCount());
    count = std::min(count, rowCount() - first);
    if (count <= 0)
        return;
    for (int i = first; i < first + count; ++i)
        m_cache.invalidate(m_keys[i]);
    m_keys.erase(m_keys.begin() + first, m_keys.begin() + first + count);
    m_heights.erase(m_heights.begin() + first, m_heights.begin() + first + count);
    m_measured.erase(m_measured.begin() + first, m_measured.begin() + first + count);
    m_keyIndexStale = true;
    if (first < m_split)
        m_split -= std::min(count, m_split - first);
    if (m_anchorIndex >= first + count) {
        m_anchorIndex -= count;
    } else if (m_anchorIndex >= first) {
        // The anchor row went away: the row that takes its place holds the view instead.
        m_anchorIndex = std::min(first, rowCount() - 1);
        m_anchorKey = m_keys.value(m_anchorIndex);
    }
    settle();
}

void MessageListLayout::rowChanged(int index)
{
    if (index < 0 || index >= rowCount())
        return;
    // The old height stays as the estimate until the row is in view and measured again.
    m_cache.invalidate(m_keys[index]);
    m_measured[size_t(index)] = 0;
    settle();
}

void MessageListLayout::scrollTo(int offset)
{
    m_offset = std::clamp(offset, 0, maxScroll());
    m_followLatest = m_offset >= maxScroll();
    if (m_followLatest)
        m_arrivedBelow = false;
    captureAnchor();
    settle();
}

void MessageListLayout::scrollToLatest()
{
    m_followLatest = true;
    m_arrivedBelow = false;
    m_placeAtSplit = false;
    settle();
}

bool MessageListLayout::jumpTo(const QString &key)
{
    const int index = indexOfKey(key);
    if (index < 0)
        return false;
    m_followLatest = false;
    m_placeAtSplit = false;
    m_anchorKey = key;
    m_anchorIndex = index;
    m_anchorY = int(std::lround(m_height * kJumpPlacement));
    settle();
    return true;
}

void MessageListLayout::layOut()
{
    const int count = rowCount();
    m_tops.resize(size_t(count));
    int y = kTopInset;
    const bool divider = dividerShown();
    for (int i = 0; i < count; ++i) {
        if (divider && i == m_split) {
            m_dividerTop = y;
            y += m_dividerHeight;
        }
        m_tops[size_t(i)] = y;
        y += m_heights[size_t(i)];
    }
    if (divider && m_split == count) {
        m_dividerTop = y;
        y += m_dividerHeight;
    }
    m_contentHeight = y + kBottomInset;
}

void MessageListLayout::restoreAnchor()
{
    if (m_followLatest || rowCount() == 0) {
        m_offset = maxScroll();
        return;
    }
    int index = indexOfKey(m_anchorKey);
    if (index < 0)
        index = std::clamp(m_anchorIndex, 0, rowCount() - 1);
    m_anchorIndex = index;
    m_offset = std::clamp(m_tops[size_t(index)] - m_anchorY, 0, maxScroll());
}

void MessageListLayout::captureAnchor()
{
    if (rowCount() == 0)
        return;
    // The first row that starts on screen and was measured holds the view: rows measured
    // later then grow away from it, above it upward and below it downward, so what the reader
    // already saw does not move.
    const int top = m_offset - bottomGap();
    const int first = std::min(firstRowBelow(top), rowCount() - 1);
    int whole = -1;
    int cut = -1;
    for (int i = first; i < rowCount() && m_tops[size_t(i)] < top + std::max(1, m_height); ++i) {
        if (!m_measured[size_t(i)])
            continue;
        if (m_tops[size_t(i)] >= top) {
            whole = i;
            break;
        }
        if (cut < 0)
            cut = i;
    }
    const int index = whole >= 0 ? whole : (cut >= 0 ? cut : first);
    m_anchorIndex = index;
    m_anchorKey = m_keys[index];
    m_anchorY = m_tops[size_t(index)] - m_offset;
}

int MessageListLayout::firstRowBelow(int contentY) const
{
    // The first row whose lower edge lies below contentY.
    int low = 0;
    int high = rowCount();
    while (low < high) {
        const int mid = (low + high) / 2;
        if (m_tops[size_t(mid)] + m_heights[size_t(mid)] > contentY)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

bool MessageListLayout::measureVisible()
{
    if (m_height <= 0 || rowWidth() <= 0)
        return false;
    bool changed = false;
    const int top = m_offset - bottomGap();
    const int bottom = top + m_height;
    for (int i = firstRowBelow(top); i < rowCount() && m_tops[size_t(i)] < bottom; ++i) {
        if (m_measured[size_t(i)])
            continue;
        const int height = std::max(0, m_provider->measure(i, rowWidth()));
        m_cache.store(m_keys[i], height);
        m_measured[size_t(i)] = 1;
        if (height != m_heights[size_t(i)]) {
            m_heights[size_t(i)] = height;
            changed = true;
        }
    }
    return changed;
}

void MessageListLayout::settle()
{
    for (int pass = 0; pass < kMaxSettlePasses; ++pass) {
        layOut();
        if (m_placeAtSplit && m_height > 0) {
            // The line before the first unread row sits at the middle of the viewport.
            m_placeAtSplit = false;
            m_anchorIndex = m_split;
            m_anchorKey = m_keys.value(m_split);
            m_anchorY = m_height / 2 + (dividerShown() ? m_dividerHeight : 0);
        }
        restoreAnchor();
        if (!measureVisible())
            break;
    }
    // From here on the view is held by what is on screen, not by what was asked for: a clamped
    // request must not pull the view away later when more rows arrive.
    if (!m_followLatest && !m_placeAtSplit)
        captureAnchor();
}

QRect MessageListLayout::rowRect(int index) const
{
    if (index < 0 || index >= rowCount())
        return {};
    const int y = m_tops[size_t(index)] - m_offset + bottomGap();
    return QRect(kSideInset, y, rowWidth(), m_heights[size_t(index)]);
}

QRect MessageListLayout::dividerRect() const
{
    if (!dividerShown() || m_dividerHeight <= 0)
        return {};
    return QRect(0, m_dividerTop - m_offset + bottomGap(), m_width, m_dividerHeight);
}

QList<MessageListLayout::Row> MessageListLayout::visibleRows() const
{
    QList<Row> rows;
    if (m_height <= 0)
        return rows;
    const int top = m_offset - bottomGap();
    for (int i = firstRowBelow(top); i < rowCount() && m_tops[size_t(i)] < top + m_height; ++i)
        rows.append({i, rowRect(i)});
    return rows;
}

QStringList MessageListLayout::seenKeys() const
{
    QStringList keys;
    for (const Row &row : visibleRows()) {
        const int lowerEdge = row.rect.y() + row.rect.height();
        if (lowerEdge >= 1 && lowerEdge <= m_height)
            keys.append(m_keys[row.index]);
    }
    return keys;
}

} // namespace kiveta
