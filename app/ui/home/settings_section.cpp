/*
 * Builds the whole settings page once, in the constructor: a bar on top and, below it, a scrolling
 * column with a heading, the session card and a note. The bar, its menu entry and the card stay in
 * members that the accessors hand out. Nothing is connected here, so the code that holds the
 * section has to react to the sign-out action itself.
 */
#include "app/ui/home/settings_section.h"

#include "app/core/display_settings.h"
#include "app/ui/home/home_app_bar.h"
#include "app/ui/home/home_style.h"
#include "app/ui/home/session_card.h"
#include "app/ui/widgets/responsive_page_frame.h"

#include <QLabel>
#include <QAction>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kHome;

} // namespace

SettingsSection::SettingsSection(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(appTabLabel(AppTab::settings));
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    m_bar = new HomeAppBar(appTabLabel(AppTab::settings), QStringLiteral("Меню настроек"), page);
    m_signOut = m_bar->addMenuItem(LineIcon::logout, QStringLiteral("Выйти"));

    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    const int margin = st.sessionPage.margin;
    bodyLayout->setContentsMargins(margin, st.sessionPage.spacing, margin, margin);
    bodyLayout->setSpacing(st.sessionPage.spacing);
    auto *heading = new QLabel(QStringLiteral("Этот компьютер"), body);
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    // A palette role instead of a fixed colour, so the muted text follows a palette change.
    heading->setForegroundRole(QPalette::PlaceholderText);
    auto *profile = new QLabel(
        QStringLiteral("Профиль и настройки приложения здесь ещё не показываются: пока здесь "
                       "виден только сеанс этого компьютера."),
        body);
    profile->setWordWrap(true);
    profile->setForegroundRole(QPalette::PlaceholderText);
    m_session = new SessionCard(body);
    bodyLayout->addWidget(heading);
    bodyLayout->addWidget(m_session);
    bodyLayout->addWidget(profile);
    bodyLayout->addStretch(1);

    auto *scroll = new QScrollArea(page);
    // setWidget gives the scroll area ownership of the body and switches the body's
    // autoFillBackground on. The reset below therefore has to stay after this call; placed earlier
    // it would be undone and the body would paint its own background.
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    pageLayout->addWidget(m_bar);
    pageLayout->addWidget(scroll, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ResponsivePageFrame(page, this));
}

} // namespace kiveta
