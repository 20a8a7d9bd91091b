#pragma once
// The dialog that creates or edits a topic: an emoji tile beside the name field, "Отмена" and
// "Сохранить" or "Завести". The tile opens the emoji choice; saving keeps the dialog open with
// "Слишком длинное название" while the name is over its byte limit.

#include "app/ui/topics/topic_edit_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class QLineEdit;

namespace kiveta {

class EmojiChoiceButton;
class FormField;

// The dialog's content; saving closes the dialog that holds it with true, the result left in
// the state.
class TopicEditDialog : public QWidget
{
    Q_OBJECT
public:
    explicit TopicEditDialog(std::shared_ptr<TopicEditState> state, QWidget *parent = nullptr);

    QLineEdit *nameField() const;

private:
    void pickEmoji();
    void save();

    std::shared_ptr<TopicEditState> m_state;
    EmojiChoiceButton *m_emoji;
    FormField *m_name;
    bool m_picking = false;
};

// Opens the dialog over the window with the topic (none for a new one); answers the result,
// or none when the dialog was cancelled or dismissed.
QCoro::Task<std::optional<TopicEditResult>> showTopicEditDialog(QWidget *context,
                                                                std::optional<TopicRecord> topic);

} // namespace kiveta
