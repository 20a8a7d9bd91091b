#pragma once
// The composer row of a chat screen that can send: the text field over the screen's composer
// and the action button after it, both driven by the screen's state. Enter and the button send
// or save an edit, Up in the empty field edits the last own message, Escape drops an edit or a
// reply; with nothing to send the button asks for the attachment menu.

#include "app/ui/chat/screen/composer_action_button.h"

#include <QWidget>

namespace kiveta {

class ChatScreenState;
class ComposerField;

// What the action button offers.
ComposerActionButton::Mode composerActionMode(bool sending, bool editing, bool hasText);

class ComposerRow : public QWidget
{
    Q_OBJECT
public:
    // The state outlives the row.
    explicit ComposerRow(ChatScreenState &state, QWidget *parent = nullptr);

    ComposerField *field() const { return m_field; }
    ComposerActionButton *button() const { return m_button; }

signals:
    void attachmentMenuRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void send();
    void follow();

    ChatScreenState &m_state;
    ComposerField *m_field;
    ComposerActionButton *m_button;
};

} // namespace kiveta
