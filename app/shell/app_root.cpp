/*
 * Keeps one top-level page and the application palette in step with the session store and the
 * theme setting. A change of either runs its own path: applyTheme settles on dark or light and
 * paints, and showScreen picks the screen and replaces the page if needed. When the desktop has to
 * be asked, followDesktop paints a second time once the answer arrives, provided no newer theme
 * change has come in between.
 */
#include "app/shell/app_root.h"

#include "app/core/display_settings.h"
#include "app/core/guarded_task.h"
#include "app/server/session_store.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/responsive_page_frame.h"

#include <QApplication>
#include <QVBoxLayout>

namespace kiveta {

RootScreen chooseRootScreen(const SessionStore &store)
{
    if (store.openError())
        return RootScreen::keyStoreGate;
    if (store.current())
        return RootScreen::home;
    return RootScreen::signIn;
}

AppRoot::AppRoot(SessionStore &sessionStore, ApiClient &apiClient, AppServices &services,
                 RealtimeClient &realtimeClient, Observable<AppTheme> &themeSetting,
                 RootScreens screens, std::optional<bool> desktopDarkAtStart,
                 DesktopDarkQuery desktopDark, QWidget *parent)
    : QWidget(parent)
    , m_sessionStore(sessionStore)
    , m_apiClient(apiClient)
    , m_services(services)
    , m_realtimeClient(realtimeClient)
    , m_themeSetting(themeSetting)
    , m_screens(std::move(screens))
    , m_desktopDarkAtStart(desktopDarkAtStart)
    , m_desktopDark(std::move(desktopDark))
{
    setWindowTitle(QStringLiteral("Kiveta"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Both run once by hand, as the signals report only later changes; the palette comes first so
    // that the first page is built under it.
    applyTheme();
    showScreen();
    connect(&m_themeSetting, &ObservableSignals::changed, this, &AppRoot::applyTheme);
    connect(&m_sessionStore, &SessionStore::changed, this, &AppRoot::showScreen);
}

void AppRoot::applyTheme()
{
    const ThemeInfo info = themeInfo(m_themeSetting.value());
    // Taken on the first call whatever the mode. If the run starts with a fixed dark theme and
    // later follows the desktop, the old reading is gone and the desktop is asked.
    const std::optional<bool> desktopDarkAtStart =
        std::exchange(m_desktopDarkAtStart, std::nullopt);
    // Raised for fixed themes too: with request 1 still waiting, a switch to dark makes the
    // counter 2, and the answer to 1 is dropped.
    const int request = ++m_themeRequest;
    if (info.mode != ThemeMode::followSystem)
        m_dark = info.mode == ThemeMode::dark;
    else if (desktopDarkAtStart)
        m_dark = *desktopDarkAtStart;
    else if (m_desktopDark)
        // The window keeps its brightness until the desktop answers; the UI never waits for it.
        spawnGuarded(followDesktop(QPointer<AppRoot>(this), m_desktopDark, request));
    else
        m_dark = false;
    paintTheme(info.family);
}

QCoro::Task<void> AppRoot::followDesktop(QPointer<AppRoot> self, DesktopDarkQuery desktopDark,
                                         int request)
{
    // The query is a by-value parameter, so the callable lives as long as this coroutine even if
    // the root is destroyed meanwhile.
    QCoro::Task<bool> answer = desktopDark();
    const bool dark = co_await std::move(answer);
    // The pointer is tested first, because the root may have been deleted during the wait.
    if (!self || self->m_themeRequest != request || self->m_dark == dark)
        co_return;
    self->m_dark = dark;
    self->paintTheme(themeInfo(self->m_themeSetting.value()).family);
}

void AppRoot::paintTheme(ThemeFamily family)
{
    const QPalette palette = AppPalette::variant(family, m_dark).toQPalette();
    // The whole window follows, dialogs included.
    QApplication::setPalette(palette);
    setPalette(palette);
    update();
}

void AppRoot::showScreen()
{
    const RootScreen next = chooseRootScreen(m_sessionStore);
    // Set for home only, so a switch from one account to another rebuilds the page although the
    // screen stays home.
    const auto user = next == RootScreen::home ? std::optional(m_sessionStore.current()->userId)
                                               : std::nullopt;
    // The same screen for the same user keeps its page and whatever state it holds. m_hasScreen
    // covers the first call: a signed-out start matches the initial signIn and empty user, and
    // without the flag no page would be built.
    if (m_hasScreen && next == m_screen && user == m_shownUser)
        return;
    m_hasScreen = true;
    m_screen = next;
    m_shownUser = user;
    QWidget *page = nullptr;
    // The slot is what the layout holds, the page what currentPage returns; they are the same
    // widget only for home.
    QWidget *slot = nullptr;
    switch (next) {
    case RootScreen::keyStoreGate:
        page = m_screens.keyStoreGate(m_sessionStore);
        slot = new ResponsivePageFrame(page);
        break;
    case RootScreen::home:
        page = m_screens.home(m_services, *user);
        slot = page;
        break;
    case RootScreen::signIn:
        page = m_screens.signIn(m_services);
        slot = new ResponsivePageFrame(page);
        break;
    }
    // Deleted later, not at once, since code of the old page may still be on the call stack when
    // the session changes.
    if (m_slot)
        m_slot->deleteLater();
    m_slot = slot;
    m_page = page;
    layout()->addWidget(slot);
    slot->setFocus();
    emit screenChanged();
}

} // namespace kiveta
