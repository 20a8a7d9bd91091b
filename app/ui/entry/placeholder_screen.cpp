/*
 * Builds a static page, a bold wrapped heading over wrapped body text, entirely in the
 * constructor. Both strings also become the widget's accessible name and description, and the
 * margins, spacing and heading size come from the shared entry style.
 */
#include "app/ui/entry/placeholder_screen.h"

#include "app/ui/entry/entry_style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kEntry;

} // namespace

PlaceholderScreen::PlaceholderScreen(const QString &heading, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(st.messagePage.margin, st.messagePage.margin, st.messagePage.margin,
                               st.messagePage.margin);
    layout->setSpacing(st.messagePage.spacing);
    auto *title = new QLabel(heading, this);
    QFont font = title->font();
    font.setPointSize(st.messagePage.headingPointSize);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setWordWrap(true);
    auto *body = new QLabel(text, this);
    setAccessibleName(heading);
    setAccessibleDescription(text);
    body->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(body);
    // The stretch takes the spare height, so heading and text stay together at the top.
    layout->addStretch(1);
}

} // namespace kiveta
