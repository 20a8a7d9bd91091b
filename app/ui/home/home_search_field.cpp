/*
 * Paints a rounded box with a search icon and lays a frameless line edit and a clear button over
 * it. The edit holds the text; its textChanged shows or hides the button and is passed on as this
 * widget's signal. An event filter on the edit takes Escape first, empties the edit, drops the
 * focus and emits left(), leaving the next focus to the listener. place() and paintEvent() both
 * start from boxRect(), which keeps the children aligned with the drawn box.
 */
#include "app/ui/home/home_search_field.h"

#include "app/ui/home/home_style.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/icon_button.h"
#include "app/ui/widgets/line_icon.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace kiveta {

namespace {

constexpr const auto &st = style::kHome.search;

} // namespace

HomeSearchField::HomeSearchField(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_clear(new IconButton(LineIcon::close, st.clearIconSize, QStringLiteral("Очистить"), this))
{
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(QStringLiteral("Поиск"));
    m_edit->setAccessibleName(QStringLiteral("Поиск"));
    m_edit->setAccessibleDescription(QStringLiteral("Поиск по названиям чатов и именам"));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The edit's background is transparent so that the box painted by the parent shows behind the
    // text.
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(palette);
    m_edit->installEventFilter(this);
    m_clear->setFixedSize(st.height - 8, st.height - 8);
    m_clear->hide();
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        emit textChanged(text);
    });
    // Clearing hides the button through textChanged, so the focus is put back into the edit for
    // typing to go on.
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        clear();
        m_edit->setFocus(Qt::OtherFocusReason);
    });
}

QString HomeSearchField::text() const
{
    return m_edit->text();
}

void HomeSearchField::clear()
{
    m_edit->clear();
}

QSize HomeSearchField::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), st.paddingTop + st.height + st.paddingBottom);
}

QRect HomeSearchField::boxRect() const
{
    return QRect(st.paddingLeft, st.paddingTop, width() - st.paddingLeft - st.paddingRight,
                 st.height);
}

void HomeSearchField::place()
{
    const QRect box = boxRect();
    const int textLeft = box.left() + st.iconInset + st.iconSize + st.iconGap;
    const int clearSize = m_clear->width();
    const int clearLeft = box.right() - 4 - clearSize;
    // QRect::center() rounds down, hence the 1: in a box 40 high starting at 0, a button of 32
    // lands at 19 - 16 + 1 = 4, with 4 left below.
    m_clear->move(clearLeft, box.center().y() - clearSize / 2 + 1);
    m_edit->setGeometry(textLeft, box.top(), clearLeft - textLeft - 2, box.height());
}

void HomeSearchField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void HomeSearchField::mousePressEvent(QMouseEvent *)
{
    m_edit->setFocus(Qt::MouseFocusReason);
}

bool HomeSearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_edit)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // The border and icon colours depend on the edit's focus, but this widget paints them.
        update();
        break;
    case QEvent::ShortcutOverride:
        // Escape belongs to the field while it has the focus.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // Accepting the override makes Qt deliver Escape as a key press, handled below,
            // instead of triggering a shortcut.
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // The signal comes last, so a listener finds the field empty and can move the focus
            // without clearFocus() undoing it.
            clear();
            m_edit->clearFocus();
            emit left();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

void HomeSearchField::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    painter.setBrush(colours.container);
    if (m_edit->hasFocus())
        painter.setPen(QPen(colours.primary, st.focusWidth));
    else
        painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(box, radius, radius);
    const QRectF icon(box.left() + st.iconInset, box.center().y() - st.iconSize / 2.0, st.iconSize,
                      st.iconSize);
    paintLineIcon(painter, LineIcon::search, icon,
                  m_edit->hasFocus() ? colours.primary : colours.secondaryText);
}

} // namespace kiveta
