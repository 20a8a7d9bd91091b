/*
 * Draws the bar by hand: a mark, a title and a subtitle centred as one block, with the back button
 * as the one child widget. setContent stores what to show, prepares the avatar and the title, and
 * asks for a repaint; paintEvent then places everything from the bar's current size. The button's
 * place in resizeEvent and the mark's left edge in markLeft use the same style values, so a change
 * to one needs the other.
 */
#include "app/ui/chat/screen/chat_app_bar.h"

#include "app/ui/chat/screen/chat_screen_style.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/emoji_text.h"
#include "app/ui/widgets/icon_button.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kiveta {

namespace {

constexpr const auto &st = style::kChatScreen.appBar;

QFont pixelFont(QFont font, double pixels, QFont::Weight weight)
{
    // Pixel sizes are whole numbers in QFont, so a fraction is cut off: 15.8 becomes 15.
    font.setPixelSize(int(pixels));
    font.setWeight(weight);
    return font;
}

} // namespace

ChatAppBar::ChatAppBar(AvatarCache *avatars, QWidget *parent)
    : QWidget(parent)
    , m_avatar(this, avatars)
    , m_back(new IconButton(LineIcon::arrowBack, st.iconSize, QStringLiteral("Назад"), this))
{
    connect(m_back, &QAbstractButton::clicked, this, &ChatAppBar::backRequested);
    m_back->hide();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ChatAppBar::setContent(const ChatAppBarContent &content)
{
    // The screen sends content on each of its renders, so equal content ends here without a new
    // title layout or a repaint.
    if (content == m_content)
        return;
    m_content = content;
    m_back->setVisible(content.showBack);
    if (content.mark == ChatAppBarContent::Mark::avatar)
        m_avatar.set(content.seed, content.title, content.avatarAddress);
    const QFont title = pixelFont(font(), st.titlePixels, QFont::DemiBold);
    m_title.set(content.title, title, st.titleLineHeight, st.titleLines);
    setAccessibleName(content.subtitle.isEmpty() ? content.title
                                                 : content.title + QStringLiteral(", ") +
                                                       content.subtitle);
    update();
}

QSize ChatAppBar::sizeHint() const
{
    return QSize(320, st.height);
}

qreal ChatAppBar::markLeft() const
{
    // With the button shown, the mark starts after the padding, the button's width and a gap: 8 +
    // 40 + 4 puts it at 52, against 8 without the button.
    return m_content.showBack ? st.paddingX + m_back->sizeHint().width() + st.actionGap
                              : st.paddingX;
}

void ChatAppBar::resizeEvent(QResizeEvent *)
{
    const QSize button = m_back->sizeHint();
    m_back->setGeometry(st.paddingX, (height() - button.height()) / 2, button.width(),
                        button.height());
}

void ChatAppBar::paintMark(QPainter &painter, const QRectF &box) const
{
    const AppPalette colours = AppPalette::of(palette());
    using Mark = ChatAppBarContent::Mark;
    if (m_content.mark == Mark::avatar) {
        m_avatar.paint(painter, box, 0.42);
        return;
    }
    painter.setPen(Qt::NoPen);
    const bool unavailable = m_content.mark == Mark::unavailable;
    painter.setBrush(unavailable ? colours.errorContainer : colours.container);
    painter.drawEllipse(box);
    const QColor ink = unavailable ? colours.onErrorContainer : colours.primary;
    // A fifth of the box goes on each side, so the icon takes the middle 60 percent: a box of 40
    // has an inset of 8 and an icon of 24.
    const qreal inset = box.width() * 0.2;
    const QRectF inner = box.adjusted(inset, inset, -inset, -inset);
    if (unavailable) {
        paintLineIcon(painter, LineIcon::close, inner, ink);
    } else if (m_content.mark == Mark::allMessages) {
        paintLineIcon(painter, LineIcon::list, inner, ink);
    } else {
        // The emoji family is set just for a real emoji; the "#" fallback keeps the widget's own
        // font family.
        const QString shown = m_content.emoji.isEmpty() ? QStringLiteral("#") : m_content.emoji;
        QFont lead = pixelFont(font(), st.badgePixels, QFont::Bold);
        if (!m_content.emoji.isEmpty())
            lead.setFamilies({kEmojiFontFamily});
        painter.setFont(lead);
        painter.setPen(ink);
        painter.drawText(box, Qt::AlignCenter, shown);
    }
}

void ChatAppBar::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), colours.surface);
    painter.fillRect(QRect(0, height() - st.outlineWidth, width(), st.outlineWidth),
                     colours.outline);

    const bool avatar = m_content.mark == ChatAppBarContent::Mark::avatar;
    const qreal side = avatar ? st.avatarSize : st.badgeSize;
    const QRectF box(markLeft(), (height() - side) / 2.0, side, side);
    paintMark(painter, box);

    const qreal left = box.right() + st.titleGap;
    // A very narrow bar could leave zero or less for the text; layout and eliding get at least 1
    // instead.
    const qreal room = std::max<qreal>(1, width() - left - st.paddingX);
    // The title is laid out at each paint because its room follows the bar's width and the mark's
    // size, and its height is needed to centre the block.
    const qreal titleHeight = m_title.layOut(room);
    QFont subtitle = pixelFont(font(), st.subtitlePixels, QFont::Normal);
    const QFontMetricsF subtitleMetrics(subtitle);
    const qreal subtitleHeight = m_content.subtitle.isEmpty() ? 0 : subtitleMetrics.height();
    // An empty subtitle counts as height 0, which centres the title alone. In a bar of 56, a title
    // of 20 and a subtitle of 16 start at (56 - 20 - 16) / 2 = 10.
    const qreal top = (height() - titleHeight - subtitleHeight) / 2.0;
    m_title.paint(painter, QPointF(left, top), colours.text);
    if (subtitleHeight > 0) {
        painter.setFont(subtitle);
        painter.setPen(colours.secondaryText);
        // Drawing at a point places the text's baseline there, so the ascent is added to the
        // subtitle's top edge.
        painter.drawText(QPointF(left, top + titleHeight + subtitleMetrics.ascent()),
                         subtitleMetrics.elidedText(m_content.subtitle, Qt::ElideRight, room));
    }
}

} // namespace kiveta
