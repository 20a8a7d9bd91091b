/*
 * Lays a child widget over the whole window and paints a panel with wrapped text beside a given
 * rectangle. showExplanationBubble maps the anchor into window coordinates and creates the widget,
 * the constructor works out the panel rectangle once, and paintEvent draws from that stored
 * rectangle. Closing also destroys the widget, so a pointer to it must not be used after a click
 * or Escape.
 */
#include "app/ui/widgets/explanation_bubble.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/widgets_style.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

} // namespace

ExplanationBubble::ExplanationBubble(QWidget *window, QRect anchor, QString text)
    : QWidget(window)
    , m_text(std::move(text))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Закрыть пояснение"));
    // The explanation is painted; this is how it is read.
    setAccessibleDescription(m_text);
    // Covering the window is what lets a press beside the panel reach mousePressEvent too.
    setGeometry(window->rect());
    const int width = std::min(st.bubble.maxWidth, window->width() - 2 * st.bubble.edge);
    const int textWidth = width - 2 * st.bubble.padding;
    // The zero height sets no limit: with word wrap the rectangle grows downwards as far as the
    // text needs. The inner width and wrap flag must match those in paintEvent, or the text would
    // not fit the panel.
    const int textHeight =
        fontMetrics().boundingRect(QRect(0, 0, textWidth, 0), Qt::TextWordWrap, m_text).height();
    const int height = textHeight + 2 * st.bubble.padding;
    const bool below = anchor.top() < st.bubble.belowFactor * window->height();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. An anchor at top 100
    // with height 40 has bottom 139, so the panel starts at 140 plus the gap.
    const int top =
        below ? anchor.bottom() + 1 + st.bubble.gap : anchor.top() - st.bubble.gap - height;
    m_panel = QRect(st.bubble.edge, top, width, height);
}

void ExplanationBubble::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow of the panel's depth under it.
    for (int step = st.bubble.depth; step > 0; --step) {
        // The layers overlap, so each gets one share of the shadow's alpha; painted from the
        // widest to the narrowest, they add up to the darkest tone next to the panel.
        QColor shade = colours.shadow;
        shade.setAlphaF(shade.alphaF() / st.bubble.depth);
        QPainterPath layer;
        layer.addRoundedRect(QRectF(m_panel).adjusted(-step, -step + st.bubble.depth / 2, step,
                                                      step + st.bubble.depth / 2),
                             st.bubble.radius + step, st.bubble.radius + step);
        painter.fillPath(layer, shade);
    }
    QPainterPath panel;
    panel.addRoundedRect(QRectF(m_panel), st.bubble.radius, st.bubble.radius);
    painter.fillPath(panel, colours.surface);
    painter.setPen(colours.text);
    painter.drawText(m_panel.adjusted(st.bubble.padding, st.bubble.padding, -st.bubble.padding,
                                      -st.bubble.padding),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_text);
}

void ExplanationBubble::mousePressEvent(QMouseEvent *)
{
    close();
}

void ExplanationBubble::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

ExplanationBubble *showExplanationBubble(QWidget *anchor, const QString &text)
{
    QWidget *window = anchor->window();
    // An anchor that is not on screen cannot be measured: the panel opens from the middle.
    const QRect box = anchor->isVisible() && anchor != window
                          ? QRect(anchor->mapTo(window, QPoint(0, 0)), anchor->size())
                          : QRect(QPoint(window->width() / 2, window->height() / 2), QSize(0, 0));
    auto *bubble = new ExplanationBubble(window, box, text);
    bubble->show();
    bubble->raise();
    // Key events go to the focused widget, so without this Escape would not reach keyPressEvent.
    bubble->setFocus();
    return bubble;
}

} // namespace kiveta
