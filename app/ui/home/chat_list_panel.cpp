/*
 * Builds the panel's four widgets once and refills them for each new content, hiding those whose
 * part is absent. The constructor fixes the order and the centring; setContent then changes texts,
 * visibility and what a screen reader gets. A click on the button goes out as the panel's own
 * signal, so the owner decides what the action means.
 */
#include "app/ui/home/chat_list_panel.h"

#include "app/ui/home/home_style.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/filled_button.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kHome.panel;

// Local to this file; the panel holds it as a plain QWidget, so the header need not know the type.
class PanelIcon : public QWidget
{
public:
    explicit PanelIcon(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(st.iconSize, st.iconSize);
    }
    void setIcon(LineIcon icon)
    {
        m_icon = icon;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour is read from the palette at each paint, so a changed theme shows at the next
        // repaint with nothing to refresh here.
        paintLineIcon(painter, m_icon, QRectF(rect()), AppPalette::of(palette()).secondaryText);
    }

private:
    LineIcon m_icon = LineIcon::close;
};

} // namespace

ChatListPanel::ChatListPanel(QWidget *parent)
    : QWidget(parent)
{
    m_icon = new PanelIcon(this);
    m_title = new QLabel(this);
    QFont font = m_title->font();
    font.setPointSize(style::kBase.text.body + 2);
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setForegroundRole(QPalette::PlaceholderText);
    m_button = new FilledButton(QString(), this);
    connect(m_button, &QPushButton::clicked, this, &ChatListPanel::actionClicked);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(st.padding, st.padding, st.padding, st.padding);
    layout->setSpacing(0);
    // This stretch and the equal one at the end share the spare height, which keeps the content in
    // the vertical middle.
    layout->addStretch(1);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    layout->addSpacing(st.iconGap);
    layout->addWidget(m_title);
    layout->addSpacing(st.titleGap);
    // Full width: a wrapped label given an alignment here would be laid out at its narrowest.
    layout->addWidget(m_text);
    layout->addSpacing(st.actionGap);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void ChatListPanel::setContent(const ChatListPanelContent &content)
{
    m_content = content;
    m_icon->setVisible(content.icon.has_value());
    // The cast holds because the constructor puts nothing but a PanelIcon in m_icon. Without an
    // icon the old one stays set, but hidden.
    if (content.icon)
        static_cast<PanelIcon *>(m_icon)->setIcon(*content.icon);
    m_title->setText(content.title);
    m_title->setVisible(!content.title.isEmpty());
    m_text->setText(content.text);
    m_text->setVisible(!content.text.isEmpty());
    m_button->setText(content.action);
    m_button->setAccessibleName(content.action);
    m_button->setVisible(!content.action.isEmpty());
    // Without a title the text becomes the accessible name, and the description is cleared so that
    // the same words are not given twice.
    setAccessibleName(content.title.isEmpty() ? content.text : content.title);
    setAccessibleDescription(content.title.isEmpty() ? QString() : content.text);
}

} // namespace kiveta
