#pragma once
// The chat's topics as one painted, keyboard-first list, shown by the chat screen in place of the
// feed: "Все сообщения" opens the whole chat, a topic row opens that topic, the "Закрытые (N)"
// header folds the closed topics in and out. A press-and-hold, a secondary click or the menu key
// on a topic asks to edit it, except for the general topic and while editing is not offered.
// Up and Down move, Enter opens; screen readers read each row's title, preview, time and unread
// count.

#include "app/ui/topics/topic_list_model.h"

#include "app/ui/widgets/painted_list_view.h"

#include <functional>

namespace kiveta {

class TopicList : public PaintedListView
{
    Q_OBJECT
public:
    explicit TopicList(QWidget *parent = nullptr);

    void setInput(TopicListInput input, const QDateTime &now = QDateTime::currentDateTime());
    // Off when the chat screen offers no editing.
    void setEditable(bool editable) { m_editable = editable; }
    TopicListModel *topicModel() const { return m_model; }

signals:
    void allOpened();
    void topicOpened(const QString &topicId);
    void editRequested(const TopicRecord &topic);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void activate(const QModelIndex &index) override;
    void requestEdit(const QModelIndex &index);
    void keepingCurrent(const std::function<void()> &change);
    void matchBackground();

    TopicListModel *m_model;
    bool m_editable = true;
};

} // namespace kiveta
