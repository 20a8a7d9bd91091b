/*
 * Switches between two states by whether m_preview holds a value: a child ring and label while it
 * is empty, a painted card once it is set. setPreview changes the state and asks for a new height,
 * and applyStyle gives the card its fonts and colours. The height and the painting both measure
 * the card at the width from cardWidth. The close button only emits hideRequested and leaves the
 * strip as it is.
 */
#include "app/ui/chat/screen/link_preview_strip.h"

#include "app/ui/chat/screen/chat_screen_style.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/icon_button.h"
#include "app/ui/widgets/progress_ring.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kChatScreen.linkStrip;

// The card's accent: a light blue on dark themes, a deep one on light themes.
QColor cardAccent(bool dark)
{
    return dark ? QColor::fromRgbF(0.663f, 0.769f, 0.863f) : QColor::fromRgbF(0.231f, 0.373f, 0.541f);
}

} // namespace

LinkPreviewStrip::LinkPreviewStrip(QWidget *parent)
    : QWidget(parent)
    , m_close(new IconButton(LineIcon::close, st.iconSize, QStringLiteral("Убрать карточку"),
                             this))
    , m_ring(new ProgressRing(st.ringSize, st.ringStroke, this))
    , m_loading(new QLabel(QStringLiteral("Смотрим, что по ссылке…"), this))
{
    connect(m_close, &QAbstractButton::clicked, this, &LinkPreviewStrip::hideRequested);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    applyStyle();
}

void LinkPreviewStrip::setPreview(const std::optional<LinkPreview> &preview)
{
    m_preview = preview;
    // Without a preview the card keeps its former content, which is neither measured nor painted
    // while m_preview is empty.
    if (preview)
        m_card.setPreview(*preview, true);
    m_ring->setVisible(!preview);
    m_loading->setVisible(!preview);
    setAccessibleName(preview ? m_card.accessibleText() : m_loading->text());
    updateGeometry();
    update();
}

void LinkPreviewStrip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The card gets its fonts and colours through setStyle, so it has to be given them again when
    // the widget's own change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        applyStyle();
}

void LinkPreviewStrip::applyStyle()
{
    const AppPalette colours = AppPalette::of(palette());
    LinkCardStyle look;
    look.metaFont = font();
    // Needs a font sized in points, because pointSizeF is -1 for one sized in pixels; 10 points
    // become 8.5.
    look.metaFont.setPointSizeF(font().pointSizeF() * 0.85);
    look.bodyFont = font();
    look.bodyFont.setWeight(QFont::DemiBold);
    look.captionFont = look.metaFont;
    look.titleColor = colours.text;
    look.descriptionColor = colours.secondaryText;
    look.accentColor = cardAccent(colours.dark);
    m_card.setStyle(look);
    updateGeometry();
    update();
}

qreal LinkPreviewStrip::cardWidth(int width) const
{
    // With a button 30 wide, a strip of 400 leaves 400 - 32 - 30 = 338 for the card.
    return std::max<qreal>(1, width - 2 * st.paddingX - m_close->sizeHint().width());
}

int LinkPreviewStrip::heightForWidth(int width) const
{
    const int button = m_close->sizeHint().height();
    const qreal content = m_preview ? m_card.measure(cardWidth(width))
                                    : std::max(st.ringSize, m_loading->sizeHint().height());
    // The button sets the least height, so a low card or the loading line does not cut it off.
    return std::max(button, int(std::ceil(content))) + 2 * st.paddingY;
}

QSize LinkPreviewStrip::sizeHint() const
{
    const int width = std::max(this->width(), 320);
    return QSize(width, heightForWidth(width));
}

void LinkPreviewStrip::resizeEvent(QResizeEvent *)
{
    const QSize button = m_close->sizeHint();
    m_close->setGeometry(width() - st.paddingX - button.width(), (height() - button.height()) / 2,
                         button.width(), button.height());
    m_ring->setGeometry(st.paddingX, (height() - st.ringSize) / 2, st.ringSize, st.ringSize);
    // The label starts after the ring, at 16 + 14 + 8 = 38, and ends where the close button
    // begins, so the button has to be placed first.
    const int labelLeft = st.paddingX + st.ringSize + st.ringGap;
    const int labelHeight = m_loading->sizeHint().height();
    m_loading->setGeometry(labelLeft, (height() - labelHeight) / 2,
                           std::max(0, m_close->x() - labelLeft), labelHeight);
}

void LinkPreviewStrip::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), colours.surface);
    painter.fillRect(QRect(0, 0, width(), style::kBase.outlineWidth), colours.outline);
    if (!m_preview)
        return;
    // paint takes only a position, so the card is measured at the real width first; the height
    // also centres it.
    const qreal cardHeight = m_card.measure(cardWidth(width()));
    m_card.paint(painter, QPointF(st.paddingX, (height() - cardHeight) / 2.0));
}

} // namespace kiveta
