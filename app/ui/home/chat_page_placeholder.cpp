/*
 * Paints the whole page by hand in paintEvent(), without child widgets: a header bar with avatar
 * and title, and a centred notice below it. The page works from its own copy of the row, which
 * setRow() replaces when the title or picture address changes. The photo is looked up while
 * painting; if the cache lacks it, it is requested, and the cache's signal leads to another paint
 * that looks again.
 */
#include "app/ui/home/chat_page_placeholder.h"

#include "app/chats/group_queries.h"
#include "app/ui/home/home_style.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/app_glyph_painter.h"
#include "app/ui/widgets/avatar/avatar_cache.h"
#include "app/ui/widgets/avatar/avatar_look.h"

#include <QPainter>

#include <algorithm>

namespace kiveta {

namespace {

constexpr const auto &st = style::kHome.chatPage;

const QString kNotShown =
    QStringLiteral("Экран переписки ещё не готов: сообщения этого чата здесь пока не видны.");

} // namespace

ChatPagePlaceholder::ChatPagePlaceholder(const ChatListRow &row, AvatarCache *avatars,
                                         const QString &ownDeviceId, QWidget *parent)
    : QWidget(parent)
    , m_row(row)
    , m_avatars(avatars)
    , m_ownDeviceId(ownDeviceId)
{
    setAccessibleName(row.title);
    // The notice is painted, not held in a label, so this description is how a screen reader gets
    // at it.
    setAccessibleDescription(kNotShown);
    setFocusPolicy(Qt::StrongFocus);
    // The cache may be null; the avatar is then painted without a photo. Any image becoming ready
    // repaints the page, not just this chat's.
    if (avatars)
        connect(avatars, &AvatarCache::imageReady, this, qOverload<>(&QWidget::update));
}

void ChatPagePlaceholder::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The focus frame is drawn in paintEvent(), so a change of focus has to ask for a repaint.
    update();
}

void ChatPagePlaceholder::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void ChatPagePlaceholder::setRow(const ChatListRow &row)
{
    if (row.title == m_row.title && row.chat.avatarUrl == m_row.chat.avatarUrl)
        return;
    m_row = row;
    setAccessibleName(row.title);
    update();
}

void ChatPagePlaceholder::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), colours.window);

    const QRect header(0, 0, width(), st.headerHeight);
    painter.fillRect(header, colours.surface);
    // QRect::bottom() is the last pixel row inside the rectangle, so the line lies within the
    // header and adds no height.
    painter.fillRect(QRect(0, header.bottom(), width(), 1), colours.outline);
    const QRectF avatar(st.paddingX, (st.headerHeight - st.avatarSize) / 2.0, st.avatarSize,
                        st.avatarSize);
    QImage photo;
    const std::optional<QString> address = avatarUrlFor(m_row.chat, m_ownDeviceId);
    if (m_avatars && address && !address->isEmpty()) {
        // Asked for in device pixels, so the photo stays sharp on a scaled screen.
        const int pixels = int(st.avatarSize * devicePixelRatioF());
        photo = m_avatars->cachedImage(*address, pixels);
        if (photo.isNull())
            m_avatars->requestImage(*address, pixels);
    }
    paintAvatar(painter, avatar, m_row.chat.id, m_row.title, photo, 0.42);

    QFont title = font();
    title.setPixelSize(st.titlePixelSize);
    title.setWeight(QFont::DemiBold);
    painter.setFont(title);
    painter.setPen(colours.text);
    const int textLeft = int(avatar.right()) + st.avatarGap;
    const QRect titleBox(textLeft, 0, width() - textLeft - st.paddingX, st.headerHeight);
    painter.drawText(
        titleBox, Qt::AlignLeft | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(m_row.title, Qt::ElideRight, titleBox.width()));

    // A calm empty state: the chats glyph above the line, both centred below the header.
    painter.setFont(font());
    const int bodyWidth = std::min(st.bodyMaxWidth, width() - 2 * st.paddingX);
    // Measured with the same width, font and flags as the drawing below; if they differed, the
    // text could wrap to another height than the one reserved.
    const QRect text = painter.fontMetrics().boundingRect(
        QRect(0, 0, bodyWidth, height()), Qt::AlignHCenter | Qt::TextWordWrap, kNotShown);
    const int block = st.emptyGlyphSize + st.emptyGap + text.height();
    // Centres glyph, gap and text in the space under the header: in a page 600 high with a 60 high
    // header, a block of 140 starts at 60 + 400 / 2 = 260.
    const int top = st.headerHeight + (height() - st.headerHeight - block) / 2;
    QColor glyphInk = colours.secondaryText;
    glyphInk.setAlphaF(st.emptyGlyphOpacity);
    AppGlyphPainter{AppGlyph::chats, false, glyphInk}.paint(
        painter,
        QRectF((width() - st.emptyGlyphSize) / 2.0, top, st.emptyGlyphSize, st.emptyGlyphSize));
    painter.setPen(colours.secondaryText);
    painter.drawText(QRect((width() - bodyWidth) / 2, top + st.emptyGlyphSize + st.emptyGap,
                           bodyWidth, text.height()),
                     Qt::AlignHCenter | Qt::TextWordWrap, kNotShown);

    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colours.primary, st.focusWidth));
        // A pen straddles its path, so the frame is pulled in by half its width to stay inside the
        // header.
        const qreal half = st.focusWidth / 2.0;
        painter.drawRect(QRectF(header).adjusted(half, half, -half, -half));
    }
}

} // namespace kiveta
