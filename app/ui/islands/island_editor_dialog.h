#pragma once
// The island editor: a dialog over the window with an emoji button and the name field, used to
// make an island, to rename one and to rename a chat for yourself.

#include "app/ui/islands/island_editor_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class QLineEdit;

namespace kiveta {

class EmojiChoiceButton;
class FilledButton;

// The dialog's content; saving closes the dialog that holds it with true, the result left in
// the state.
class IslandEditorDialog : public QWidget
{
    Q_OBJECT
public:
    IslandEditorDialog(std::shared_ptr<IslandEditorDialogState> state, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }

private:
    void pickEmoji();
    void showEmoji();
    void save();

    std::shared_ptr<IslandEditorDialogState> m_state;
    EmojiChoiceButton *m_emoji;
    QLineEdit *m_name;
    FilledButton *m_save;
    bool m_picking = false;
};

// The result, or none when the dialog was closed without saving.
QCoro::Task<std::optional<IslandEdit>> showIslandEditor(QWidget *context,
                                                        std::optional<Island> current,
                                                        std::optional<QString> dialogTitle = {});

} // namespace kiveta
