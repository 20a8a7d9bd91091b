#pragma once
// The card of a person the person search found: the avatar, the display name over the user name
// (or "Это вы"), and for anyone else a button that adds them to a group or opens a chat with
// them.

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace kiveta {

class AvatarCache;
class FilledButton;

struct FoundPerson
{
    QString id{};
    std::optional<QString> username{};
    QString displayName{};
    std::optional<QString> avatarUrl{};
};

class FindPersonRow : public QWidget
{
    Q_OBJECT
public:
    // addMode: the button adds the person to a group instead of opening a chat. No action (while
    // the screen is busy) leaves the button disabled.
    FindPersonRow(const FoundPerson &person, AvatarCache *cache, bool isSelf, bool addMode,
                  std::function<void()> action, QWidget *parent = nullptr);

    static QString subtitleOf(const FoundPerson &person, bool isSelf);
    QString title() const;
    QString subtitle() const;
    // Null for the user themselves.
    FilledButton *button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    FilledButton *m_button = nullptr;
    std::function<void()> m_action;
};

} // namespace kiveta
