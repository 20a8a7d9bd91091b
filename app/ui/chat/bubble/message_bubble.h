#pragma once
// One row of the message list, laid out at a width and painted without widgets: the day and
// topic chips, the bubble with the sender's name, the reply quote, the files, the text or its
// placeholder, a big emoji, a place or track card, the link preview, the reactions, the time
// with the edited and delivery marks and the controls of a failed send; for other people's
// messages the avatar and the time column beside the bubble. It keeps no state of the chat: the
// row builder gives it everything, and a hit test tells the caller what a click reached.

#include "app/ui/chat/bubble/attachments_block.h"
#include "app/ui/chat/bubble/bubble_action_button.h"
#include "app/ui/chat/bubble/bubble_input.h"
#include "app/ui/chat/bubble/bubble_theme.h"
#include "app/ui/chat/bubble/feed_chip.h"
#include "app/ui/chat/bubble/place_card.h"
#include "app/ui/chat/bubble/reaction_chip.h"
#include "app/ui/chat/bubble/reply_quote.h"
#include "app/ui/chat/bubble/track_card.h"
#include "app/ui/chat/markup/elided_text.h"
#include "app/ui/chat/markup/link_preview_card.h"
#include "app/ui/chat/markup/message_text_layout.h"

#include <QRectF>
#include <QTimeZone>

#include <memory>
#include <optional>

class QPainter;

namespace kiveta {

class AvatarCache;
class PictureCache;

// What painting a row may draw from beyond the row's own input.
struct BubbleResources
{
    AvatarCache *avatars = nullptr;
    PictureCache *pictures = nullptr;
};

struct BubbleHit
{
    enum class Kind {
        none,
        bubble, // anywhere else on the bubble
        avatar,
        replyQuote,
        reaction,
        moreReactions,
        file,
        fileFetch,
        fileSave,
        removeUnsent,
        retry,
        link,
        mention,
        spoiler,
        toggle,       // a long text's show more or less
        footerToggle, // the time of a run's last row
        place,
        track,
    };
    Kind kind = Kind::none;
    QString emoji{};   // of a reaction
    int file = -1;     // index into the message's files
    QString address{}; // of a link
    QString userId{};  // of a mention or the avatar
    int spoilerStart = -1;
};

class MessageBubble
{
public:
    MessageBubble();
    ~MessageBubble();
    MessageBubble(const MessageBubble &) = delete;
    MessageBubble &operator=(const MessageBubble &) = delete;

    void set(const BubbleInput &input, const BubbleTheme &theme, const QTimeZone &zone);
    const BubbleInput &input() const { return m_input; }

    // The row's height at the row width; the bubble's widths follow the list's viewport width.
    int layOut(int rowWidth, int viewWidth);
    // The row's top left at topLeft; highlight (0 to 1) is how far the highlight of a jump to
    // the row has come in.
    void paint(QPainter &painter, QPointF topLeft, double highlight,
               const BubbleResources &resources = {}) const;
    // A point relative to the row's top left.
    BubbleHit hitTest(QPointF point) const;

    // Relative to the row's top left, at the last layout.
    QRectF bubbleRect() const { return m_bubble; }
    QRectF lineRect() const { return m_line; }
    QRectF avatarRect() const { return m_avatar; }
    QRectF timeRect() const { return m_timeBox; }
    QList<QRectF> reactionRects() const;
    QRectF retryRect() const { return m_retryBox; }
    QRectF removeRect() const { return m_removeBox; }
    QRectF removeUnsentRect() const { return m_crossBox; }
    QRectF fileRect(int file) const;
    QRectF textRect() const { return m_textBox; }
    QRectF replyQuoteRect() const { return m_quoteBox; }
    const QColor &fillColour() const { return m_fill; }
    bool clipsToOutline() const;

    // Something in the row moves (a busy tile's ring) and wants more frames.
    bool animating() const { return m_files && m_files->busy(); }
    QRectF fileRetryRect(int file) const;
    QRectF fileSaveRect(int file) const;

    bool reveal(int spoilerStart);
    QSet<int> revealed() const { return m_text.revealed(); }
    void setRevealed(const QSet<int> &starts) { m_text.setRevealed(starts); }

    // Author, what the message says or holds, its time, edit and delivery state, in Russian.
    QString accessibleName() const;

private:
    enum class Main { none, bigEmoji, track, place, text, placeholder };
    struct Chip
    {
        ReactionChip chip;
        QRectF box;
    };

    void paintBubble(QPainter &painter, QPointF origin, PictureCache *pictures) const;
    void paintContent(QPainter &painter, QPointF origin, PictureCache *pictures) const;
    void paintOwnMeta(QPainter &painter, QPointF origin) const;
    void paintTimeColumn(QPainter &painter, QPointF origin) const;
    void paintAvatar(QPainter &painter, QPointF origin, AvatarCache *avatars) const;
    QString contentText() const;

    BubbleInput m_input;
    BubbleTheme m_theme;
    QTimeZone m_zone;
    bool m_own = false;
    bool m_edited = false;
    bool m_otherInGroup = false;
    DeliveryMark m_mark = DeliveryMark::none;
    Main m_main = Main::none;
    QColor m_fill;
    QColor m_textColour;
    QColor m_metaColour;
    QString m_time;

    std::optional<FeedChip> m_dayChip;
    std::optional<FeedChip> m_topicChip;
    ElidedText m_name;
    std::optional<ReplyQuote> m_quote;
    std::optional<AttachmentsBlock> m_files;
    MessageTextLayout m_text;
    ElidedText m_placeholder;
    std::optional<TrackCard> m_track;
    std::optional<PlaceCard> m_place;
    std::optional<LinkPreviewCard> m_link;
    QList<Chip> m_chips;
    std::optional<BubbleActionButton> m_retry;
    std::optional<BubbleActionButton> m_remove;

    // Geometry of the last layout, relative to the row's top left.
    qreal m_dayTop = 0;
    qreal m_topicTop = 0;
    QRectF m_line;
    QRectF m_bubble;
    QRectF m_avatar; // the ring about the avatar
    qreal m_padLeft = 0;
    qreal m_nameTop = 0;
    QRectF m_quoteBox;
    QPointF m_filesAt;
    QRectF m_crossBox;
    QRectF m_mainBox;
    QRectF m_textBox;
    QRectF m_linkBox;
    qreal m_footerTop = 0;
    qreal m_footerHeight = 0;
    QRectF m_metaBox; // an own message's edited mark, time and delivery mark
    QRectF m_retryBox;
    QRectF m_removeBox;
    QRectF m_timeBox; // the time column beside another person's bubble
    qreal m_editedWidth = 0;
    qreal m_timeWidth = 0;
    qreal m_metaLine = 0;
};

} // namespace kiveta
