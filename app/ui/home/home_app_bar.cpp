/*
 * Paints a section title and, when given a menu name, runs a popup menu behind a round button. The
 * menu's actions carry their icon and optional colour as dynamic properties; addMenuItem() and
 * setItemLook() write them, and openMenu() turns them into real icons just before the popup.
 * Colours are read from the palette at each paint and each opening, so no theme change has to be
 * passed on. Without a menu name both m_menu and m_menuButton stay null, and addMenuItem() must
 * not be called.
 */
#include "app/ui/home/home_app_bar.h"

#include "app/ui/home/home_style.h"
#include "app/ui/style/app_palette.h"

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>

namespace kiveta {

namespace {

constexpr const auto &st = style::kHome.appBar;
constexpr const auto &menuSt = style::kHome.menu;

// Keys shared by the functions that write an action's look and openMenu(), which reads it.
const char *const kIconProperty = "homeIcon";
const char *const kColourProperty = "homeIconColour";

// The menu's icons at the menu style's size (style sheets cannot size them).
class MenuIconStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_SmallIconSize)
            return menuSt.iconSize;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Writes a colour in style sheet form, with percent scaling its own alpha: opaque black at 60
// gives rgba(0,0,0,0.600). Percent is meant to stay within 0 to 100.
QString rgba(QColor colour, int percent = 100)
{
    colour.setAlphaF(colour.alphaF() * percent / 100.0);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF(), 0, 'f', 3);
}

// The round button with the three dots.
class MenuButton : public QAbstractButton
{
public:
    MenuButton(const QString &name, QWidget *parent)
        : QAbstractButton(parent)
    {
        setAccessibleName(name);
        setToolTip(name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setFixedSize(st.menuButtonSize, st.menuButtonSize);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Down opens the menu too, as on a drop-down; Space is left to the base class.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Down) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const AppPalette colours = AppPalette::of(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // One pixel in from the edge, so the antialiased circle and the focus ring are less likely
        // to be cut off by the widget's bounds.
        const QRectF round = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colours.container);
            painter.drawEllipse(round);
        }
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colours.primary, st.focusWidth));
            painter.drawEllipse(round);
        }
        const QRectF icon(0, 0, st.menuIconSize, st.menuIconSize);
        // Moves the icon's centre onto the circle's centre, whatever the two sizes are.
        paintLineIcon(painter, LineIcon::more, icon.translated(round.center() - icon.center()),
                      colours.secondaryText);
    }
};

} // namespace

HomeAppBar::HomeAppBar(const QString &title, const QString &menuName, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
{
    setAccessibleName(title);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(st.paddingLeft, 0, st.paddingRight, 0);
    // The stretch pushes the menu button to the right; paintEvent() draws the title in the space
    // it leaves.
    layout->addStretch(1);
    if (menuName.isEmpty())
        return;
    m_menuButton = new MenuButton(menuName, this);
    layout->addWidget(m_menuButton);
    m_menu = new QMenu(this);
    m_menu->setAccessibleName(menuName);
    // Lets the rounded corners from the style sheet show what is behind the menu instead of a
    // filled square.
    m_menu->setAttribute(Qt::WA_TranslucentBackground);
    m_menu->setWindowFlag(Qt::FramelessWindowHint);
    m_menu->setWindowFlag(Qt::NoDropShadowWindowHint);
    auto *iconStyle = new MenuIconStyle;
    // QWidget::setStyle() does not take ownership, so the menu is made the parent and deletes the
    // style with itself.
    iconStyle->setParent(m_menu);
    m_menu->setStyle(iconStyle);
    connect(m_menuButton, &QAbstractButton::clicked, this, &HomeAppBar::openMenu);
}

// The width comes from the layout, which knows nothing of the painted title; the height is the
// style's.
QSize HomeAppBar::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), st.height);
}

QAction *HomeAppBar::addMenuItem(LineIcon icon, const QString &text)
{
    QAction *item = m_menu->addAction(text);
    item->setProperty(kIconProperty, int(icon));
    return item;
}

// An empty colour clears the property, which brings the item back to the muted colour at the next
// opening. An open menu keeps the icon it has.
void HomeAppBar::setItemLook(QAction *item, LineIcon icon, std::optional<QColor> colour)
{
    item->setProperty(kIconProperty, int(icon));
    item->setProperty(kColourProperty, colour ? QVariant(*colour) : QVariant());
}

void HomeAppBar::openMenu()
{
    const AppPalette colours = AppPalette::of(palette());
    for (QAction *item : m_menu->actions()) {
        const QVariant colour = item->property(kColourProperty);
        item->setIcon(lineIconSet(LineIcon(item->property(kIconProperty).toInt()),
                                  colour.isValid() ? colour.value<QColor>() : colours.secondaryText,
                                  menuSt.iconSize));
    }
    // Styled when it opens, so a theme changed since still applies.
    m_menu->setStyleSheet(
        QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: %3px;"
                       " padding: %4px; icon-size: %5px; }"
                       "QMenu::item { color: %6; padding: %7px %8px %7px %8px;"
                       " border-radius: %9px; }"
                       "QMenu::item:selected { background: %10; }"
                       "QMenu::item:disabled { color: %11; }"
                       "QMenu::icon { padding-left: %8px; }")
            .arg(rgba(colours.surface), rgba(colours.outline))
            .arg(menuSt.radius)
            .arg(menuSt.padding)
            .arg(menuSt.iconSize)
            .arg(rgba(colours.text))
            .arg(menuSt.itemPaddingY)
            .arg(menuSt.itemPaddingX)
            .arg(menuSt.itemRadius)
            .arg(rgba(colours.primary, menuSt.selectedTint), rgba(colours.secondaryText, 60)));
    // Measured after the icons and the style sheet are set, as both change the size. The menu's
    // right edge lines up with the button's: a 200 px menu under a 40 px button starts at x =
    // -160.
    const QSize size = m_menu->sizeHint();
    const QPoint below = m_menuButton->mapToGlobal(
        QPoint(m_menuButton->width() - size.width(), m_menuButton->height()));
    m_menu->popup(below);
    // Marks the first item at once, so the keyboard has a starting point.
    if (!m_menu->actions().isEmpty())
        m_menu->setActiveAction(m_menu->actions().first());
}

void HomeAppBar::paintEvent(QPaintEvent *)
{
    const AppPalette colours = AppPalette::of(palette());
    QPainter painter(this);
    QFont font = this->font();
    font.setPixelSize(st.titlePixelSize);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(colours.text);
    // The title ends where the menu button begins, or at the right padding without one, and is
    // elided to that width.
    const int right = m_menuButton ? m_menuButton->x() : width() - st.paddingRight;
    const QRect title(st.paddingLeft, 0, right - st.paddingLeft, height());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_title, Qt::ElideRight, title.width()));
}

} // namespace kiveta
