/*
 * Turns stored preference values into the theme, column layout, topics and pane width settings,
 * and enum members into Russian labels. The loaders take both the store and the observable from
 * the caller. A value that throws on reading gives the default and, except for the pane width, a
 * log entry; text that reads well but names no member gives the default with no entry. The theme
 * loader alone also writes, carrying a value from the older key over to the current one.
 */
#include "app/core/display_settings.h"

#include "app/core/crash_log.h"

#include <cmath>

namespace kiveta {

namespace {
// The record names the key but not the stored value.
void noteUnreadable(const QString &key)
{
    CrashLog().reportError(QStringLiteral("настройка %1 не читается, взято значение по умолчанию").arg(key),
                           CrashSource::optional);
}
} // namespace

ThemeInfo themeInfo(AppTheme theme)
{
    switch (theme) {
    case AppTheme::system:
        return {QStringLiteral("Как в системе"), ThemeFamily::standard, ThemeMode::followSystem};
    case AppTheme::light: return {QStringLiteral("Светлая"), ThemeFamily::standard, ThemeMode::light};
    case AppTheme::dark: return {QStringLiteral("Тёмная"), ThemeFamily::standard, ThemeMode::dark};
    case AppTheme::nordLight: return {QStringLiteral("Nord Light"), ThemeFamily::nord, ThemeMode::light};
    case AppTheme::nordDark: return {QStringLiteral("Nord Dark"), ThemeFamily::nord, ThemeMode::dark};
    }
    // Reached only by a value outside the members above, such as one cast from an integer.
    return {QString(), ThemeFamily::standard, ThemeMode::followSystem};
}

QString feedLayoutLabel(FeedLayout layout)
{
    switch (layout) {
    case FeedLayout::full: return QStringLiteral("Во всю ширину");
    case FeedLayout::center: return QStringLiteral("По центру");
    case FeedLayout::left: return QStringLiteral("Слева");
    }
    return {};
}

QString appTabLabel(AppTab tab)
{
    switch (tab) {
    case AppTab::chats: return QStringLiteral("Чаты");
    case AppTab::map: return QStringLiteral("Карта");
    case AppTab::tracks: return QStringLiteral("Треки");
    case AppTab::info: return QStringLiteral("Инфо");
    case AppTab::settings: return QStringLiteral("Настройки");
    }
    return {};
}

std::vector<AppTab> visibleTabs()
{
    // Map and tracks have labels in appTabLabel but are left out here.
    return {AppTab::chats, AppTab::info, AppTab::settings};
}

Observable<FeedLayout> &feedLayoutSetting()
{
    // Built on the first call, so the initialization order of globals does not matter. The start
    // value matches the loader's fallback.
    static Observable<FeedLayout> setting(FeedLayout::full);
    return setting;
}

Observable<bool> &topicsAsListSetting()
{
    static Observable<bool> setting(true);
    return setting;
}

std::optional<double> chatListWidth(Preferences &preferences)
{
    try {
        const auto width = preferences.getDouble(kChatListWidthKey);
        // Only finiteness is checked: 360.5 passes, and so does 0 or a negative number, so the
        // range is up to the caller.
        if (width && std::isfinite(*width))
            return width;
    } catch (...) {
        // An unreadable width gives the default, as a missing one does.
    }
    return std::nullopt;
}

QCoro::Task<void> loadThemeSetting(Preferences &preferences, Observable<AppTheme> &setting)
{
    AppTheme theme = AppTheme::system;
    try {
        // Any text under the current key wins, even an unknown name: "sepia" gives system, the
        // older key is not consulted and the stored text stays.
        if (const auto stored = preferences.getString(kThemeKey)) {
            setting.set(enumFromName<AppTheme>(*stored).value_or(AppTheme::system));
            co_return;
        }
        // Only "light" and "dark" carry over, to the Nord pair; "auto" or no value leaves system.
        const auto old = preferences.getString(kOldThemeKey);
        if (old == QStringLiteral("light"))
            theme = AppTheme::nordLight;
        else if (old == QStringLiteral("dark"))
            theme = AppTheme::nordDark;
    } catch (...) {
        noteUnreadable(kThemeKey);
        setting.set(AppTheme::system);
        co_return;
    }
    // The older setting stays readable, so a failed migration write loses nothing.
    setting.set(theme);
    // System is also what an absent key gives, so nothing is written and the older key is read
    // again on the next load.
    if (theme == AppTheme::system)
        co_return;
    try {
        // The stored text is the member's name, so renaming a member makes values already stored
        // unknown.
        co_await preferences.setString(kThemeKey, memberName(theme));
    } catch (...) {
        CrashLog().reportError(QStringLiteral("не удалось сохранить настройку app_theme"),
                               CrashSource::optional);
    }
}

QCoro::Task<void> loadFeedLayoutSetting(Preferences &preferences, Observable<FeedLayout> &setting)
{
    try {
        const auto stored = preferences.getString(kFeedLayoutKey);
        setting.set(stored ? enumFromName<FeedLayout>(*stored).value_or(FeedLayout::full)
                           : FeedLayout::full);
    } catch (...) {
        noteUnreadable(kFeedLayoutKey);
        setting.set(FeedLayout::full);
    }
    // Nothing is awaited; co_return is what makes this function a coroutine.
    co_return;
}

QCoro::Task<void> loadTopicsAsListSetting(Preferences &preferences, Observable<bool> &setting)
{
    try {
        setting.set(preferences.getBool(kTopicsAsListKey).value_or(true));
    } catch (...) {
        noteUnreadable(kTopicsAsListKey);
        setting.set(true);
    }
    co_return;
}

} // namespace kiveta
