#pragma once

#include "app/ui/chat/message_list/message_layout_cache.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

namespace kiveta {

class MessageRowProvider;

// The geometry of the message list: rows from the oldest at the top to the latest at the bottom,
// split by an optional divider before the first unread row, short content resting on the bottom
// edge. Rows are measured only once they come into view; until then their estimate stands.
//
// The view is held by an anchor: either the latest end, or one row's key with the viewport y of
// its top. Every change (rows in or out, a height or width change) lays the rows out again and
// puts the anchor back, so the rows on screen stay where they were.
class MessageListLayout
{
public:
    static constexpr int kSideInset = 12;
    static constexpr int kTopInset = 8;
    static constexpr int kBottomInset = 8;
    // Where a jump puts the top of its row, as a share of the viewport height from the top.
    static constexpr double kJumpPlacement = 0.3;

    struct Row
    {
        int index{};
        QRect rect; // viewport coordinates
    };

    explicit MessageListLayout(MessageRowProvider *provider);

    void setViewport(int width, int height);
    void setDividerHeight(int height);

    // Takes every row from the provider anew. With openAtSplit the row at splitIndex is placed
    // just below the middle of the viewport; otherwise the view starts at the latest end.
    void reset(int splitIndex, bool openAtSplit, bool showDivider);
    void rowsInserted(int first, int count);
    void rowsRemoved(int first, int count);
    // The row's content changed: its height is measured again when it is in view.
    void rowChanged(int index);

    // A scroll by the user; reaching the latest end makes the view follow new rows there.
    void scrollTo(int offset);
    void scrollBy(int delta) { scrollTo(m_offset + delta); }
    void scrollToLatest();
    bool jumpTo(const QString &key);

    int rowCount() const { return int(m_keys.size()); }
    QString keyAt(int index) const { return m_keys.value(index); }
    int indexOfKey(const QString &key) const;
    int splitIndex() const { return m_split; }
    int viewportHeight() const { return m_height; }
    int rowWidth() const;
    int contentHeight() const { return m_contentHeight; }
    int scrollOffset() const { return m_offset; }
    int maxScroll() const;
    bool atLatest() const { return m_offset >= maxScroll(); }
    bool followsLatest() const { return m_followLatest; }
    bool isMeasured(int index) const;
    // Rows that arrived at the latest end while the view was elsewhere.
    bool rowsArrivedBelow() const { return m_arrivedBelow; }

    QRect rowRect(int index) const;
    QRect dividerRect() const;
    QList<Row> visibleRows() const;
    // Rows whose lower edge is on screen: a row taller than the viewport counts once its end
    // has been reached.
    QStringList seenKeys() const;

private:
    void takeRows(int first, int count);
    void layOut();
    void settle();
    void restoreAnchor();
    void captureAnchor();
    bool measureVisible();
    int firstRowBelow(int contentY) const;
    int bottomGap() const;
    bool dividerShown() const;

    MessageRowProvider *m_provider;
    MessageLayoutCache m_cache;
    QStringList m_keys;
    std::vector<int> m_heights;
    std::vector<char> m_measured;
    std::vector<int> m_tops;
    mutable QHash<QString, int> m_keyIndex;
    mutable bool m_keyIndexStale{true};

    int m_width{};
    int m_height{};
    int m_dividerHeight{};
    int m_dividerTop{};
    int m_contentHeight{};
    int m_split{};
    bool m_showDivider{};
    bool m_placeAtSplit{};

    int m_offset{};
    bool m_followLatest{true};
    QString m_anchorKey;
    int m_anchorIndex{};
    int m_anchorY{};
    bool m_arrivedBelow{};
};

} // namespace kiveta
