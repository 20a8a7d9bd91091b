#pragma once
// The chat screen's bar: a back button where the screen is not the home's right pane, the chat's
// avatar (or, for a person who left for another device, a crossed badge; on a topic's own
// screen the topic's badge), and the title in at most two lines with the direct chat's peer
// below it.

#include "app/ui/chat/markup/elided_text.h"
#include "app/ui/widgets/avatar/person_avatar.h"

#include <QWidget>

namespace kiveta {

class AvatarCache;
class IconButton;

struct ChatAppBarContent
{
    enum class Mark {
        avatar,      // the chat's avatar from seed, title and address
        unavailable, // the crossed badge of a person that is gone
        allMessages, // a topic screen showing every message: a list icon
        topic,       // a topic screen: the topic's emoji, or "#"
    };

    bool showBack = false;
    Mark mark = Mark::avatar;
    QString seed{};
    QString avatarAddress{};
    QString emoji{}; // topic only; empty shows "#"
    QString title{};
    // A direct chat's peer: the username, and their own name when a local one is the title.
    QString subtitle{};

    bool operator==(const ChatAppBarContent &) const = default;
};

class ChatAppBar : public QWidget
{
    Q_OBJECT
public:
    ChatAppBar(AvatarCache *avatars, QWidget *parent = nullptr);

    void setContent(const ChatAppBarContent &content);
    const ChatAppBarContent &content() const { return m_content; }
    QSize sizeHint() const override;

signals:
    void backRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    qreal markLeft() const;
    void paintMark(QPainter &painter, const QRectF &box) const;

    ChatAppBarContent m_content;
    AvatarSubject m_avatar;
    IconButton *m_back;
    ElidedText m_title;
};

} // namespace kiveta
