/*
 * Paints a notice band and turns input on it into signals. The band's own colours are read from
 * the palette at each paint, while the label holds a copy that applyColours sets on construction
 * and again when the palette changes. A left click or Return, Enter or Space emits tapped for a
 * tappable notice; the close button reports through closeClicked instead.
 */
#include "app/ui/home/chat_list_notice.h"

#include "app/ui/home/home_style.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/icon_button.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace kiveta {

namespace {

constexpr const auto &st = style::kHome.notice;

} // namespace

ChatListNotice::ChatListNotice(const QString &text, bool warning, bool closable, bool tappable,
                               QWidget *parent)
    : QWidget(parent)
    , m_warning(warning)
    , m_tappable(tappable)
{
    setAccessibleName(text);
    setAccessibleDescription(warning ? QStringLiteral("Предупреждение")
                                     : QStringLiteral("Уведомление"));
    m_label = new QLabel(text, this);
    m_label->setWordWrap(true);
    m_label->setAccessibleName(text);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(st.padding, st.padding, closable ? st.closePadding : st.padding,
                               st.padding);
    layout->setSpacing(st.padding / 2);
    layout->addWidget(m_label, 1);
    if (closable) {
        m_close = new IconButton(LineIcon::close, st.closeIconSize, QStringLiteral("Понятно"), this);
        connect(m_close, &IconButton::clicked, this, &ChatListNotice::closeClicked);
        layout->addWidget(m_close, 0, Qt::AlignTop);
    }
    if (tappable) {
        // Tab alone gives the focus, so a mouse click does not leave the focus frame behind. A
        // notice that is not tappable keeps the default policy and takes no focus itself.
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    applyColours();
}

QString ChatListNotice::text() const
{
    return m_label->text();
}

void ChatListNotice::applyColours()
{
    const AppPalette colours = AppPalette::of(palette());
    // The label's palette is changed and not the band's, so no PaletteChange comes back to this
    // widget and changeEvent does not call itself in a circle.
    QPalette labelPalette = m_label->palette();
    labelPalette.setColor(QPalette::WindowText,
                          m_warning ? colours.onErrorContainer : colours.text);
    m_label->setPalette(labelPalette);
}

void ChatListNotice::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void ChatListNotice::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.fillRect(rect(), m_warning ? colours.errorContainer : colours.raised);
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its line. With a width of 2 the rectangle is drawn 1 in from each
        // side, so the whole frame stays within the widget.
        const qreal half = st.focusWidth / 2.0;
        painter.setPen(QPen(colours.primary, st.focusWidth));
        painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    }
}

void ChatListNotice::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the band, after the pointer was dragged off, is no tap. Whatever is not a
    // tap goes to the base class, which leaves it to the parent.
    if (m_tappable && event->button() == Qt::LeftButton && rect().contains(event->pos())) {
        emit tapped();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ChatListNotice::keyPressEvent(QKeyEvent *event)
{
    const bool press = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                       event->key() == Qt::Key_Space;
    if (m_tappable && press) {
        emit tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kiveta
