#include "app/ui/entry/placeholder_screen.h"

#include "app/ui/style/style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kiveta {

PlaceholderScreen::PlaceholderScreen(const QString &heading, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(style::kPageMargin, style::kPageMargin, style::kPageMargin,
                               style::kPageMargin);
    layout->setSpacing(style::kSpacing);
    auto *title = new QLabel(heading, this);
    QFont font = title->font();
    font.setPointSize(style::kHeadingPointSize);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setWordWrap(true);
    auto *body = new QLabel(text, this);
    setAccessibleName(heading);
    setAccessibleDescription(text);
    body->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(body);
    layout->addStretch(1);
}

} // namespace kiveta
