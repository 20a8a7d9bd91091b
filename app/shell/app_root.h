#pragma once
// The root of the view tree for the whole run: applies the chosen theme to the window and shows
// the top screen the session store calls for (key-store gate, home, or sign-in).

#include "app/core/app_enums.h"
#include "app/core/observable.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kiveta {

class AppServices;
class ApiClient;
class RealtimeClient;
class SessionStore;

enum class RootScreen { keyStoreGate, home, signIn };

// Precedence: an open error of the store, then a session, then nothing.
RootScreen chooseRootScreen(const SessionStore &store);

// Builds the top screens; the root frames the gate and the sign-in page, not the home screen,
// which takes the whole window.
struct RootScreens
{
    std::function<QWidget *(SessionStore &)> keyStoreGate;
    std::function<QWidget *(AppServices &, const QString &userId)> home;
    std::function<QWidget *(AppServices &)> signIn;
};

// Asks whether the desktop prefers a dark colour scheme; an empty query means light.
using DesktopDarkQuery = std::function<QCoro::Task<bool>()>;

class AppRoot : public QWidget
{
    Q_OBJECT
public:
    // desktopDarkAtStart: the desktop's colour scheme when it was read ahead; the first theme
    // uses it instead of asking the desktop again. Later themes that follow the desktop ask
    // `desktopDark` and change once it answers.
    AppRoot(SessionStore &sessionStore, ApiClient &apiClient, AppServices &services,
            RealtimeClient &realtimeClient, Observable<AppTheme> &themeSetting, RootScreens screens,
            std::optional<bool> desktopDarkAtStart = std::nullopt,
            DesktopDarkQuery desktopDark = {}, QWidget *parent = nullptr);

    RootScreen currentScreen() const { return m_screen; }
    QWidget *currentPage() const { return m_page; }
    // Whether the window uses a dark variant now.
    bool darkTheme() const { return m_dark; }

    SessionStore &sessionStore() const { return m_sessionStore; }
    ApiClient &apiClient() const { return m_apiClient; }
    AppServices &services() const { return m_services; }
    RealtimeClient &realtimeClient() const { return m_realtimeClient; }

signals:
    void screenChanged();

private:
    void applyTheme();
    void paintTheme(ThemeFamily family);
    static QCoro::Task<void> followDesktop(QPointer<AppRoot> self, DesktopDarkQuery desktopDark,
                                           int request);
    void showScreen();

    SessionStore &m_sessionStore;
    ApiClient &m_apiClient;
    AppServices &m_services;
    RealtimeClient &m_realtimeClient;
    Observable<AppTheme> &m_themeSetting;
    RootScreens m_screens;
    RootScreen m_screen = RootScreen::signIn;
    std::optional<QString> m_shownUser;
    bool m_hasScreen = false;
    QPointer<QWidget> m_slot;
    QPointer<QWidget> m_page;
    bool m_dark = false;
    std::optional<bool> m_desktopDarkAtStart;
    DesktopDarkQuery m_desktopDark;
    // Counts theme changes, so that the desktop's answer to an earlier one is not applied.
    int m_themeRequest = 0;
};

} // namespace kiveta
