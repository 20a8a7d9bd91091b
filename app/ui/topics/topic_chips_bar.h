#pragma once
// The strip above a group chat's feed that filters it by topic: a rounded bar holding a row of
// chips, "Всё" first and then one per topic, that scrolls sideways. A click selects, a
// press-and-hold, a secondary click or the menu key asks to edit a topic (never the general
// one); Left and Right move between the chips. The bar keeps no state: the owner gives the rows
// and the selected topic and answers the signals.

#include "app/chats/topics_state.h"

#include <QList>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QScrollArea;

namespace kiveta {

class TopicChip;

class TopicChipsBar : public QWidget
{
    Q_OBJECT
public:
    explicit TopicChipsBar(QWidget *parent = nullptr);

    // The rows in the order given; selected is the topic id shown, none for the whole chat.
    void setTopics(const QList<TopicWithCounts> &rows, const std::optional<QString> &selected);
    // "Всё" first.
    const QList<TopicChip *> &chips() const { return m_chips; }

    QSize sizeHint() const override;

signals:
    void allSelected();
    void topicSelected(const QString &topicId);
    void editRequested(const TopicRecord &topic);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TopicChip *makeChip();
    QRectF stripRect() const;

    QScrollArea *m_scroll;
    QWidget *m_row;
    QHBoxLayout *m_layout;
    QList<TopicChip *> m_chips;
};

} // namespace kiveta
