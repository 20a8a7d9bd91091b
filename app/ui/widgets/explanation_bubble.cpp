#include "app/ui/widgets/explanation_bubble.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/style/style.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace kiveta {

ExplanationBubble::ExplanationBubble(QWidget *window, QRect anchor, QString text)
    : QWidget(window)
    , m_text(std::move(text))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Закрыть пояснение"));
    // The explanation is painted; this is how it is read.
    setAccessibleDescription(m_text);
    setGeometry(window->rect());
    const int width = std::min(style::kBubbleMaxWidth, window->width() - 2 * style::kBubbleEdge);
    const int textWidth = width - 2 * style::kBubblePadding;
    const int textHeight =
        fontMetrics().boundingRect(QRect(0, 0, textWidth, 0), Qt::TextWordWrap, m_text).height();
    const int height = textHeight + 2 * style::kBubblePadding;
    const bool below = anchor.top() < style::kBubbleBelowFactor * window->height();
    const int top =
        below ? anchor.bottom() + 1 + style::kBubbleGap : anchor.top() - style::kBubbleGap - height;
    m_panel = QRect(style::kBubbleEdge, top, width, height);
}

void ExplanationBubble::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow of the panel's depth under it.
    for (int step = style::kBubbleDepth; step > 0; --step) {
        QColor shade = colours.shadow;
        shade.setAlphaF(shade.alphaF() / style::kBubbleDepth);
        QPainterPath layer;
        layer.addRoundedRect(QRectF(m_panel).adjusted(-step, -step + style::kBubbleDepth / 2, step,
                                                      step + style::kBubbleDepth / 2),
                             style::kBubbleRadius + step, style::kBubbleRadius + step);
        painter.fillPath(layer, shade);
    }
    QPainterPath panel;
    panel.addRoundedRect(QRectF(m_panel), style::kBubbleRadius, style::kBubbleRadius);
    painter.fillPath(panel, colours.surface);
    painter.setPen(colours.text);
    painter.drawText(m_panel.adjusted(style::kBubblePadding, style::kBubblePadding,
                                      -style::kBubblePadding, -style::kBubblePadding),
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
    const QRect box(anchor->mapTo(window, QPoint(0, 0)), anchor->size());
    auto *bubble = new ExplanationBubble(window, box, text);
    bubble->show();
    bubble->raise();
    bubble->setFocus();
    return bubble;
}

} // namespace kiveta
