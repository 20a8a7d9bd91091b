/*
 * Delays building a scrollable sheet's content until the first show, then wraps it in a vertically
 * padded body that is handed to the scroll area.
 */
#include "app/ui/widgets/sheet_scroll_frame.h"

#include "app/ui/widgets/widgets_style.h"

#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kWidgets.sheetFrame;

} // namespace

SheetScrollFrame::SheetScrollFrame(std::function<QWidget *()> build, QWidget *parent)
    : QScrollArea(parent)
    , m_build(std::move(build))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The sheet's own background shows through.
    viewport()->setAutoFillBackground(false);
}

void SheetScrollFrame::showEvent(QShowEvent *event)
{
    if (!m_content && m_build) {
        auto *body = new QWidget;
        body->setAutoFillBackground(false);
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, st.paddingY, 0, st.paddingY);
        m_content = m_build();
        column->addWidget(m_content);
        // The stretch takes up spare height, keeping short content at the top.
        column->addStretch();
        setWidget(body);
        // Dropping the builder frees what it captured and keeps later shows from building again,
        // even if it returned null.
        m_build = nullptr;
    }
    QScrollArea::showEvent(event);
}

} // namespace kiveta
