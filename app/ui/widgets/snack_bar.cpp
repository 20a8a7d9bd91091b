/*
 * Shows one short text at a time near the bottom of a window and hides it when a timer runs out.
 * showSnackText() finds or creates the window's bar, then show() stores the text, places the bar
 * and restarts the timer. The event filter keeps it placed while the window resizes, and
 * paintEvent() draws from the stored text.
 */
#include "app/ui/widgets/snack_bar.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/accessible_button.h"
#include "app/ui/widgets/widgets_style.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets;

// The text is painted; as a notification it is announced when it appears.
QAccessibleInterface *accessibleSnackBar(const QString &key, QObject *object)
{
    if (key != QLatin1String(SnackBar::staticMetaObject.className()))
        return nullptr;
    return new QAccessibleWidget(static_cast<SnackBar *>(object), QAccessible::Notification);
}

} // namespace

SnackBar::SnackBar(QWidget *window)
    : QWidget(window)
{
    installAccessibleFactory(&accessibleSnackBar);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setSingleShot(true);
    m_timer.setInterval(st.snack.durationMs);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    // A child is not told of its parent's resize, so the bar watches the window.
    window->installEventFilter(this);
}

SnackBar *SnackBar::of(QWidget *window)
{
    // A hidden bar is found too, so a window reuses its bar for later notices.
    return window ? window->findChild<SnackBar *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void SnackBar::show(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    place();
    raise();
    QWidget::show();
    update();
    // Starting a running timer begins the interval again, so a replacement text gets its full
    // time.
    m_timer.start();
}

void SnackBar::place()
{
    QWidget *window = parentWidget();
    // A 400-pixel window gives min(560, 400 - 32) = 368 and a left edge of 16; a 1000-pixel one
    // gives 560 and 220.
    const int width = std::min(st.snack.maxWidth, window->width() - 2 * st.snack.margin);
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, width - 2 * st.snack.padding, 0),
                                                  Qt::TextWordWrap, m_text);
    const int height = text.height() + 2 * st.snack.padding;
    setGeometry((window->width() - width) / 2, window->height() - st.snack.margin - height, width,
                height);
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden bar is skipped, since show() places it anew.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void SnackBar::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(rect()), st.snack.radius, st.snack.radius);
    painter.fillPath(bar, colours.inverseSurface);
    painter.setPen(colours.onInverseSurface);
    painter.drawText(
        rect().adjusted(st.snack.padding, st.snack.padding, -st.snack.padding, -st.snack.padding),
        Qt::TextWordWrap | Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

void showSnackText(QWidget *screen, const QString &text)
{
    if (!screen || !screen->isVisible())
        return;
    QWidget *window = screen->window();
    SnackBar *bar = SnackBar::of(window);
    if (!bar)
        bar = new SnackBar(window);
    bar->show(text);
}

} // namespace kiveta
