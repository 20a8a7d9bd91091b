/*
 * Builds a heading and a wrapped text in a vertically centred column and frames the page while it
 * has focus. The constructor creates the labels, and each resize recomputes the side margins that
 * bound the column. Focus changes only ask for a repaint; the paint handler reads the focus state
 * itself.
 */
#include "app/ui/widgets/placeholder_screen.h"

#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/widgets_style.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets.placeholder;

} // namespace

PlaceholderScreen::PlaceholderScreen(const QString &heading, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(st.margin, st.margin, st.margin, st.margin);
    layout->setSpacing(st.spacing);
    auto *title = new QLabel(heading, this);
    QFont font = title->font();
    font.setPixelSize(st.headingPixelSize);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignHCenter);
    auto *body = new QLabel(text, this);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignHCenter);
    body->setForegroundRole(QPalette::PlaceholderText);
    // The page carries both texts itself, so they are announced even when focus is on the page and
    // not on a label.
    setAccessibleName(heading);
    setAccessibleDescription(text);
    layout->addStretch(1);
    layout->addWidget(title);
    layout->addWidget(body);
    layout->addStretch(1);
}

void PlaceholderScreen::resizeEvent(QResizeEvent *event)
{
    // The column keeps its width and stays centred; the labels wrap within it.
    const int side = std::max(st.margin, (width() - st.maxWidth) / 2);
    // If maxWidth were 400, a width of 1000 would give 300 on each side, and a width of 300 would
    // fall back to the plain margin.
    layout()->setContentsMargins(side, st.margin, side, st.margin);
    // Applies the new margins now instead of with the layout request posted for later.
    layout()->activate();
    QWidget::resizeEvent(event);
}

void PlaceholderScreen::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void PlaceholderScreen::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void PlaceholderScreen::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppPalette::of(palette()).primary, st.focusWidth));
    // A pen is centred on its path, so moving in by half the stroke keeps the outer half from
    // being clipped.
    const qreal half = st.focusWidth / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

} // namespace kiveta
