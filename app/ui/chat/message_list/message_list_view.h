#pragma once

#include "app/ui/chat/message_list/message_list_layout.h"

#include <QAbstractScrollArea>
#include <QStringList>
#include <QTimer>
#include <QVariantAnimation>

#include <optional>

namespace kiveta {

class JumpToLatestButton;
class MessageRowProvider;

// The chat's message list: painted rows over a provider, the latest at the bottom, with the
// divider before the first unread row and the jump-to-latest button over it. The owner tells it
// of every change of the provider's rows; the list keeps what is on screen where it was.
class MessageListView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit MessageListView(MessageRowProvider *provider, QWidget *parent = nullptr);

    MessageRowProvider *provider() const { return m_provider; }
    const MessageListLayout &layout() const { return m_layout; }
    JumpToLatestButton *jumpToLatestButton() const { return m_latestButton; }

    // Takes the provider's rows anew; with openAtSplit the first unread row shows just below
    // the middle, otherwise the latest row sits at the bottom.
    void reset(int splitIndex, bool openAtSplit, bool showDivider);
    void rowsInserted(int first, int count);
    void rowsRemoved(int first, int count);
    void rowChanged(int index);

    // Animated, it glides down and then holds the latest end, which rows laid out meanwhile
    // may have moved.
    void scrollToLatest(bool animated = false);
    // Brings the row into view and has the provider paint it highlighted for a while.
    bool jumpToKey(const QString &key);
    QString highlightedKey() const { return m_highlightedKey; }
    void setUnreadCount(int count);
    // Shown instead of the rows while there are none.
    void setEmptyText(const QString &text);
    QString emptyText() const { return m_emptyText; }

signals:
    // After a paint: the keys of the rows the reader could see, oldest first; sent when they
    // differ from the last report.
    void rowsSeen(const QStringList &keys);
    // The view came near the oldest row it has.
    void olderRowsWanted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void afterChange();
    void syncScrollBar();
    void placeButton();
    void reportSeen();
    void endHighlight();
    std::optional<MessageListLayout::Row> rowAt(const QPoint &position) const;

    MessageRowProvider *m_provider;
    MessageListLayout m_layout;
    JumpToLatestButton *m_latestButton;
    QTimer m_highlightTimer;
    QVariantAnimation m_latestAnimation;
    QString m_highlightedKey;
    QString m_emptyText;
    QString m_pressedKey;
    QStringList m_lastSeen;
    QList<int> m_lastVisible;
    bool m_syncing{};
    bool m_reportQueued{};
    bool m_olderWanted{};
};

} // namespace kiveta
