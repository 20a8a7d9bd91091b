/*
 * Lays out and paints an accent line, an optional thumbnail, a bold title and a preview text
 * beside a close button. setContent stores the content and hands the preview to the elided text.
 * The height calculation and the painting both measure that text at the width textWidth gives, so
 * they have to keep using the same helpers to agree. The close button only emits dismissed; the
 * content stays until the owner sets another.
 */
#include "app/ui/chat/screen/composer_context_bar.h"

#include "app/ui/chat/screen/chat_screen_style.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/icon_button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include <algorithm>

namespace kiveta {

namespace {

constexpr const auto &st = style::kChatScreen.contextBar;

const QString kEditTitle = QStringLiteral("Изменение сообщения");

} // namespace

ComposerContextBar::ComposerContextBar(QWidget *parent)
    : QWidget(parent)
    , m_close(new IconButton(LineIcon::close, st.iconSize, QStringLiteral("Не отвечать"), this))
{
    connect(m_close, &QAbstractButton::clicked, this, &ComposerContextBar::dismissed);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ComposerContextBar::setContent(const ContextBarContent &content)
{
    m_content = content;
    m_close->setIcon(LineIcon::close, content.editing ? QStringLiteral("Не изменять")
                                                      : QStringLiteral("Не отвечать"));
    const QString title = content.editing ? kEditTitle : content.author;
    setAccessibleName(content.showPreview ? title + QStringLiteral(": ") + content.preview
                                          : title);
    // A hidden preview is set as an empty string, so the measuring and painting code needs no
    // separate case for it.
    m_preview.set(content.showPreview ? content.preview : QString(), font(), st.lineHeight,
                  st.textLines);
    // The height depends on the content, so the layout has to ask for it again; a repaint alone
    // would keep the old height.
    updateGeometry();
    update();
}

QFont ComposerContextBar::titleFont() const
{
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    return bold;
}

qreal ComposerContextBar::textLeft() const
{
    // Without a thumbnail the text starts at 16 + 3 + 10 = 29; with one, at 29 + 34 + 8 = 71.
    qreal left = st.paddingX + st.accentWidth + st.accentGap;
    if (!m_content.thumbnail.isNull())
        left += st.thumbnailSize + st.thumbnailGap;
    return left;
}

qreal ComposerContextBar::textWidth(int width) const
{
    // The lower bound of 1 keeps the width positive when the bar is narrower than its fixed parts.
    return std::max<qreal>(1, width - textLeft() - m_close->sizeHint().width() - st.paddingX);
}

int ComposerContextBar::heightForWidth(int width) const
{
    const qreal title = QFontMetricsF(titleFont()).height();
    const qreal text = m_preview.layOut(textWidth(width));
    // The accent line sets the least height: text 30 high gives 34 + 2 * 8 = 50, text 54 high
    // gives 54 + 16 = 70.
    const qreal content = std::max<qreal>(st.accentHeight, title + text);
    return int(std::ceil(content)) + 2 * st.paddingY;
}

QSize ComposerContextBar::sizeHint() const
{
    // The floor of 320 keeps a narrow current width from wrapping the preview in the hint.
    const int width = std::max(this->width(), 320);
    return QSize(width, heightForWidth(width));
}

void ComposerContextBar::resizeEvent(QResizeEvent *)
{
    const QSize button = m_close->sizeHint();
    m_close->setGeometry(width() - st.paddingX - button.width(), (height() - button.height()) / 2,
                         button.width(), button.height());
}

void ComposerContextBar::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), colours.surface);
    painter.fillRect(QRect(0, 0, width(), style::kBase.outlineWidth), colours.outline);

    const qreal middle = height() / 2.0;
    painter.fillRect(QRectF(st.paddingX, middle - st.accentHeight / 2.0, st.accentWidth,
                            st.accentHeight),
                     colours.primary);
    if (!m_content.thumbnail.isNull()) {
        const QRectF box(st.paddingX + st.accentWidth + st.accentGap,
                         middle - st.thumbnailSize / 2.0, st.thumbnailSize, st.thumbnailSize);
        QPainterPath clip;
        clip.addRoundedRect(box, st.thumbnailRadius, st.thumbnailRadius);
        painter.save();
        painter.setClipPath(clip);
        const QImage &image = m_content.thumbnail;
        // Takes the centred square of the picture, so it is cropped and not stretched: 300 x 200
        // gives a side of 200 starting at x = 50.
        const qreal side = std::min(image.width(), image.height());
        const QRectF source((image.width() - side) / 2.0, (image.height() - side) / 2.0, side,
                            side);
        painter.drawImage(box, image, source);
        painter.restore();
    }

    const QFont bold = titleFont();
    const QFontMetricsF titleMetrics(bold);
    // Laid out again at the real width, since heightForWidth can be asked about other widths
    // between two paints.
    const qreal textHeight = titleMetrics.height() + m_preview.layOut(textWidth(width()));
    qreal x = textLeft();
    const qreal top = middle - textHeight / 2.0;
    if (m_content.editing) {
        const qreal icon = st.titleIcon;
        paintLineIcon(painter, LineIcon::rename,
                      QRectF(x, top + (titleMetrics.height() - icon) / 2.0, icon, icon),
                      colours.primary);
        x += icon + st.titleIconGap;
    }
    painter.setFont(bold);
    painter.setPen(colours.primary);
    const QString title = m_content.editing ? kEditTitle : m_content.author;
    // While editing, the pencil and its gap take 14 + 6 = 20 from the title's room; the preview
    // below still starts at textLeft.
    const qreal titleRoom = textWidth(width()) - (x - textLeft());
    // drawText places the baseline, so the ascent is added to the top of the line.
    painter.drawText(QPointF(x, top + titleMetrics.ascent()),
                     titleMetrics.elidedText(title, Qt::ElideRight, titleRoom));
    m_preview.paint(painter, QPointF(textLeft(), top + titleMetrics.height()),
                    colours.secondaryText);
}

} // namespace kiveta
