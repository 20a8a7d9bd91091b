#pragma once
// One chip of the topic chips bar: "Всё" or a topic, with the "#" of the general topic or the
// topic's emoji, a lock for a closed topic, the title and the unread badge. Its fill and colours
// move over a short animation when it becomes selected or not.

#include "app/chats/topics_state.h"

#include <QAbstractButton>

#include <optional>

class QVariantAnimation;

namespace kiveta {

// The chip badge's text: the count below 100, else "99+".
QString chipBadgeText(int count);

class TopicChip : public QAbstractButton
{
    Q_OBJECT
public:
    // A chip for the topic row, or "Всё" for none.
    explicit TopicChip(QWidget *parent = nullptr);

    void setRow(const std::optional<TopicWithCounts> &row);
    const std::optional<TopicWithCounts> &row() const { return m_row; }
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    // The label as drawn, and the badge's text (empty without one).
    QString label() const;
    QString badgeText() const;

    QSize sizeHint() const override;

signals:
    // A press-and-hold, a secondary click or the menu key.
    void holdRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Parts;
    Parts parts() const;
    void describe();

    std::optional<TopicWithCounts> m_row;
    bool m_selected = false;
    QVariantAnimation *m_fill;
};

} // namespace kiveta
