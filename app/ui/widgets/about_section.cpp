/*
 * Builds two wrapping labels, restyles the first as a heading and stacks them in a column.
 */
#include "app/ui/widgets/about_section.h"

#include "app/ui/widgets/widgets_style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets.aboutSection;

QLabel *wrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and text that looks like markup would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

AboutSection::AboutSection(const QString &title, const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_title(wrappedLabel(title, this))
    , m_text(wrappedLabel(text, this))
{
    QFont heading = m_title->font();
    heading.setPointSize(st.titlePointSize);
    heading.setWeight(QFont::Bold);
    m_title->setFont(heading);
    // A palette role rather than a fixed colour, so the text follows a change of palette.
    m_text->setForegroundRole(QPalette::PlaceholderText);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, st.bottomGap);
    column->setSpacing(st.titleGap);
    column->addWidget(m_title);
    column->addWidget(m_text);
}

} // namespace kiveta
