/*
 * Draws a column of checkable section buttons and reports which one the user picks. The
 * constructor makes a RailItem for each tab from visibleTabs(), in that order, and keeps the pairs
 * in m_items, which item(), setCurrent() and the arrow keys search. A click does not move the
 * selection: it puts the checks back to m_current and emits tabSelected, and the mark moves once
 * setCurrent() gets the new tab. The rail fills the background and the items paint over it.
 */
#include "app/ui/home/desktop_nav_rail.h"

#include "app/core/display_settings.h"
#include "app/ui/home/home_style.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/accessible_button.h"
#include "app/ui/widgets/app_glyph_painter.h"
#include "app/ui/widgets/click_on_enter.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace kiveta {

namespace {

constexpr const auto &st = style::kHome.rail;

// The return after the switch covers a value outside the enumerators; with no default, a compiler
// can still warn about a tab left out.
AppGlyph glyphOf(AppTab tab)
{
    switch (tab) {
    case AppTab::chats:
        return AppGlyph::chats;
    case AppTab::map:
        return AppGlyph::map;
    case AppTab::tracks:
        return AppGlyph::tracks;
    case AppTab::info:
        return AppGlyph::info;
    case AppTab::settings:
        return AppGlyph::settings;
    }
    return AppGlyph::chats;
}

// Scales the colour's own alpha instead of replacing it: alpha 0.5 at 20 percent gives 0.1.
QColor tinted(QColor colour, int percent)
{
    colour.setAlphaF(colour.alphaF() * percent / 100.0);
    return colour;
}

// One section: the glyph on its pill, the label below; checked while it is the current one.
class RailItem : public QAbstractButton
{
    Q_OBJECT
public:
    // Defined after accessibleRailItem(), which it installs and which needs the complete class.
    RailItem(AppTab tab, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!clickOnEnter(*this, *event))
            QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const AppPalette colours = AppPalette::of(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal cx = width() / 2.0;
        // Pill and label are centred as one block. With a 32 px pill, a 4 px gap and a 12 px label
        // the block is 50 px, so in a 64 px item it starts at 7.
        const int glyphBlock = st.pillHeight + st.labelGap + st.labelPixelSize + 2;
        const qreal top = (height() - glyphBlock) / 2.0;
        const QRectF pill(cx - st.pillWidth / 2.0, top, st.pillWidth, st.pillHeight);
        // Checked wins over hover, so the current item's pill stays the same under the mouse.
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(tinted(colours.primary, st.pillTint));
            painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        } else if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(tinted(colours.text, st.hoverTint));
            painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        }
        const QColor ink = isChecked() ? colours.primary : colours.secondaryText;
        const QRectF glyph(cx - st.glyphSize / 2.0, pill.center().y() - st.glyphSize / 2.0,
                           st.glyphSize, st.glyphSize);
        AppGlyphPainter{m_glyph, isChecked(), ink}.paint(painter, glyph);

        QFont font = this->font();
        font.setPixelSize(st.labelPixelSize);
        font.setWeight(isChecked() ? QFont::Bold : QFont::Medium);
        painter.setFont(font);
        painter.setPen(isChecked() ? colours.primary : colours.secondaryText);
        const QRectF label(0, pill.bottom() + st.labelGap, width(), st.labelPixelSize + 4);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 4));

        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colours.primary, st.focusWidth));
            const qreal inset = st.focusInset;
            painter.drawRoundedRect(QRectF(rect()).adjusted(inset, 1, -inset, -1), 10, 10);
        }
    }

private:
    AppGlyph m_glyph;
};

// A button that screen readers hear as checked while its section is the current one.
class AccessibleRailItem : public AccessibleButton
{
public:
    using AccessibleButton::AccessibleButton;

    // Reads the check from the button at each query, so setCurrent() has nothing to update here.
    QAccessible::State state() const override
    {
        QAccessible::State state = AccessibleButton::state();
        state.checkable = true;
        state.checked = static_cast<QAbstractButton *>(widget())->isChecked();
        return state;
    }
};

// Null for another class name lets Qt go on to its other factories; the match is what makes the
// cast to RailItem valid.
QAccessibleInterface *accessibleRailItem(const QString &key, QObject *object)
{
    if (key != QLatin1String(RailItem::staticMetaObject.className()))
        return nullptr;
    return new AccessibleRailItem(static_cast<RailItem *>(object), QAccessible::Button);
}

RailItem::RailItem(AppTab tab, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyphOf(tab))
{
    installAccessibleFactory(&accessibleRailItem);
    setText(appTabLabel(tab));
    setAccessibleName(text());
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Repaints the item when the mouse enters or leaves, which the hover pill in paintEvent()
    // depends on.
    setAttribute(Qt::WA_Hover);
    setFixedHeight(st.itemHeight);
}

} // namespace

DesktopNavRail::DesktopNavRail(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Разделы"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, st.topGap, 0, 0);
    layout->setSpacing(0);
    for (const AppTab tab : visibleTabs()) {
        auto *button = new RailItem(tab, this);
        button->installEventFilter(this);
        // Qt toggles a checkable button before it emits clicked, so the toggle is undone first.
        // With chats current, a click on map checks map, setCurrent(chats) unchecks it, and
        // tabSelected(map) goes out.
        connect(button, &QAbstractButton::clicked, this, [this, tab] {
            setCurrent(m_current);
            emit tabSelected(tab);
        });
        layout->addWidget(button);
        m_items.push_back({tab, button});
    }
    layout->addStretch(1);
    setCurrent(AppTab::chats);
}

QAbstractButton *DesktopNavRail::item(AppTab tab) const
{
    for (const Item &item : m_items)
        if (item.tab == tab)
            return item.button;
    return nullptr;
}

// Does not emit tabSelected, as setChecked() raises no clicked signal. A tab without an item
// leaves the whole rail unchecked.
void DesktopNavRail::setCurrent(AppTab tab)
{
    m_current = tab;
    for (const Item &item : m_items)
        item.button->setChecked(item.tab == tab);
}

// Runs before the button's own key handling, which would otherwise move the focus by its own
// rules.
bool DesktopNavRail::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    const auto at = std::find_if(m_items.begin(), m_items.end(),
                                 [watched](const Item &item) { return item.button == watched; });
    if (at == m_items.end())
        return false;
    const auto index = std::distance(m_items.begin(), at);
    // The index is signed, so Up on the first item gives -1 and fails the range check; with four
    // items, Down on index 3 gives 4 and fails too.
    const auto next = key == Qt::Key_Up ? index - 1 : index + 1;
    if (next >= 0 && next < std::ssize(m_items))
        m_items[size_t(next)].button->setFocus(Qt::OtherFocusReason);
    // The key is taken at both ends as well, so the focus stays put there.
    return true;
}

void DesktopNavRail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::of(palette()).container);
}

} // namespace kiveta

#include "desktop_nav_rail.moc"
