/*
 * Lays out a title and an information button in one row; a click on the button opens the stored
 * explanation beside it.
 */
#include "app/ui/widgets/explained_label.h"

#include "app/ui/widgets/explanation_bubble.h"
#include "app/ui/widgets/icon_button.h"
#include "app/ui/widgets/widgets_style.h"

#include <QHBoxLayout>
#include <QLabel>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets.explainedLabel;

} // namespace

ExplainedLabel::ExplainedLabel(const QString &title, QString explanation, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_info(new IconButton(LineIcon::info, st.icon, QStringLiteral("Пояснение"), this))
    , m_explanation(std::move(explanation))
{
    // Markup in a title is shown as typed instead of being interpreted.
    m_title->setTextFormat(Qt::PlainText);
    m_info->setFixedSize(st.button, st.button);
    // The button's name is the same on every label, so the title tells screen readers which
    // setting it explains.
    m_info->setAccessibleDescription(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The icon's box around it stands for the blank after the title.
    row->setSpacing(0);
    row->addWidget(m_title);
    row->addWidget(m_info, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which keeps the icon next to the title.
    row->addStretch();
    connect(m_info, &IconButton::clicked, this,
            [this] { showExplanationBubble(m_info, m_explanation); });
}

QString ExplainedLabel::title() const
{
    return m_title->text();
}

} // namespace kiveta
