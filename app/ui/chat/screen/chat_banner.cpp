/*
 * Shows a coloured strip whose text and button are child widgets in a row layout, while the
 * background and the icon are painted by the banner itself. The look and the application palette
 * together give the colours: painting works them out afresh, but the label holds its own copy of
 * the ink, which applyLook renews when the look or the palette changes.
 */
#include "app/ui/chat/screen/chat_banner.h"

#include "app/ui/chat/screen/chat_screen_style.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/text_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace kiveta {

namespace {

constexpr const auto &st = style::kChatScreen.banner;

struct BannerColours
{
    QColor background;
    QColor ink;
};

BannerColours coloursOf(ChatBanner::Look look, const AppPalette &p)
{
    switch (look) {
    case ChatBanner::Look::error:
        return {p.errorContainer, p.onErrorContainer};
    case ChatBanner::Look::warning: {
        QColor wash = p.error;
        // The tint is a percentage: 12 gives an alpha of 0.12, so what lies behind the banner
        // shows through.
        wash.setAlphaF(st.warningTint / 100.0);
        return {wash, p.error};
    }
    case ChatBanner::Look::neutral:
        break;
    }
    return {p.container, p.secondaryText};
}

} // namespace

ChatBanner::ChatBanner(Look look, QWidget *parent)
    : QWidget(parent)
    , m_look(look)
    , m_text(new QLabel(this))
{
    m_text->setWordWrap(true);
    // Plain text keeps characters such as < and & as they are instead of reading them as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(st.paddingX, st.paddingY, st.paddingX, st.paddingY);
    row->setSpacing(st.iconGap);
    row->addWidget(m_text, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    applyLook();
}

void ChatBanner::setLook(Look look)
{
    if (look == m_look)
        return;
    m_look = look;
    applyLook();
}

void ChatBanner::setIcon(std::optional<LineIcon> icon)
{
    m_icon = icon;
    // The layout knows nothing of the painted icon, so the left margin makes room for it: padding
    // 16, icon 20 and gap 8 start the text at 44.
    const int left = st.paddingX + (icon ? st.iconSize + st.iconGap : 0);
    layout()->setContentsMargins(left, st.paddingY, st.paddingX, st.paddingY);
    update();
}

void ChatBanner::setText(const QString &text)
{
    m_text->setText(text);
    setAccessibleName(text);
}

QString ChatBanner::text() const
{
    return m_text->text();
}

void ChatBanner::setAction(const QString &text)
{
    if (text.isEmpty()) {
        // Deleting the button also takes it out of the layout; the null pointer lets a later text
        // build a new one.
        delete m_action;
        m_action = nullptr;
        return;
    }
    // An existing button is reused with the new text, so its click is connected once.
    if (!m_action) {
        m_action = new TextButton(text, this);
        connect(m_action, &QPushButton::clicked, this, &ChatBanner::actionClicked);
        layout()->addWidget(m_action);
    }
    m_action->setText(text);
    m_action->setAccessibleName(text);
}

void ChatBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The new palette reaches the label just as a changed ink, which goes to the label alone and
    // so does not bring this event back here.
    if (event->type() == QEvent::PaletteChange)
        applyLook();
}

void ChatBanner::applyLook()
{
    const BannerColours colours = coloursOf(m_look, AppPalette::of(palette()));
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::WindowText, colours.ink);
    m_text->setPalette(textPalette);
    update();
}

void ChatBanner::paintEvent(QPaintEvent *)
{
    const BannerColours colours = coloursOf(m_look, AppPalette::of(palette()));
    QPainter painter(this);
    painter.fillRect(rect(), colours.background);
    if (m_icon) {
        const QRectF box(st.paddingX, (height() - st.iconSize) / 2.0, st.iconSize, st.iconSize);
        paintLineIcon(painter, *m_icon, box, colours.ink);
    }
}

} // namespace kiveta
