#pragma once
// A centred panel in the chat list's place: an icon, a title and an explanation, and a button
// when there is something to do. It stands for the empty list (ready, nothing found, offline),
// a start that failed and data that no longer opens.

#include "app/ui/widgets/line_icon.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace kiveta {

class FilledButton;

struct ChatListPanelContent
{
    std::optional<LineIcon> icon{};
    QString title{};
    QString text{};
    // No button when empty.
    QString action{};
    bool operator==(const ChatListPanelContent &) const = default;
};

class ChatListPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ChatListPanel(QWidget *parent = nullptr);

    void setContent(const ChatListPanelContent &content);
    const ChatListPanelContent &content() const { return m_content; }
    FilledButton *button() const { return m_button; }

signals:
    void actionClicked();

private:
    ChatListPanelContent m_content;
    QWidget *m_icon;
    QLabel *m_title;
    QLabel *m_text;
    FilledButton *m_button;
};

} // namespace kiveta
