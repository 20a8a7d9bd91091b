#pragma once
// The display settings: theme, message column layout and topics as a list, with their stored
// forms and the loaders the start-up runs.

#include "app/core/app_enums.h"
#include "app/core/observable.h"
#include "app/core/preferences.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace kiveta {

enum class ThemeMode { followSystem, light, dark };

struct ThemeInfo
{
    QString label;
    ThemeFamily family;
    ThemeMode mode;
};

ThemeInfo themeInfo(AppTheme theme);
QString feedLayoutLabel(FeedLayout layout);
QString appTabLabel(AppTab tab);
// The tabs a desktop shows, in declared order.
std::vector<AppTab> visibleTabs();

// Process-wide settings that screens listen to.
Observable<FeedLayout> &feedLayoutSetting();
Observable<bool> &topicsAsListSetting();

// The stored width of the chat list pane; none when absent, unreadable or not a finite number.
std::optional<double> chatListWidth(Preferences &preferences);

// Each falls back to its default on any failure and never throws.
QCoro::Task<void> loadThemeSetting(Preferences &preferences, Observable<AppTheme> &setting);
QCoro::Task<void> loadFeedLayoutSetting(Preferences &preferences, Observable<FeedLayout> &setting);
QCoro::Task<void> loadTopicsAsListSetting(Preferences &preferences, Observable<bool> &setting);

inline const QString kThemeKey = QStringLiteral("app_theme");
inline const QString kOldThemeKey = QStringLiteral("theme_mode");
inline const QString kFeedLayoutKey = QStringLiteral("feed_layout");
inline const QString kTopicsAsListKey = QStringLiteral("topics_as_list");
inline const QString kChatListWidthKey = QStringLiteral("desktop.chat_list_width");

} // namespace kiveta
