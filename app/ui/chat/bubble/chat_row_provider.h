#pragma once
// The rows of the chat's message list over the chat screen's state: each row's BubbleInput is
// built on demand from the row context, and its bubble is kept laid out per message key for the
// width it was last measured at. Clicks become the screen's actions; a revealed spoiler stays
// revealed with its message.

#include "app/ui/chat/bubble/bubble_theme.h"
#include "app/ui/chat/bubble/chat_row_builder.h"
#include "app/ui/chat/bubble/message_bubble.h"
#include "app/ui/chat/bubble/picture_cache.h"
#include "app/ui/chat/message_list/message_row_provider.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QSet>

#include <functional>
#include <memory>
#include <unordered_map>

namespace kiveta {

class AvatarCache;
class MessageListView;

// What a click on a row asks of the chat screen; each may be left empty.
struct BubbleActions
{
    std::function<void(const QString &key)> replyTap{};
    std::function<void(const QString &key, const QString &emoji)> react{};
    std::function<void(const QString &key)> reactionDetails{};
    std::function<void(const QString &key)> retry{};
    std::function<void(const QString &key)> removeUnsent{};
    // A photo or a file of the message, by its index among the message's files.
    std::function<void(const QString &key, int file)> fileTap{};
    // Fetches a file again after a failure, or one that has no preview.
    std::function<void(const QString &key, int file)> fileFetch{};
    // Saves a fetched picture where the user picks.
    std::function<void(const QString &key, int file)> fileSave{};
    std::function<void(const QString &address)> openLink{};
    std::function<void(const QString &key)> placeTap{};
    std::function<void(const QString &key)> trackTap{};
    // Shows a long text in full or shortens it again.
    std::function<void(const QString &key)> toggleText{};
    // Shows or hides the times of the run this row ends.
    std::function<void(const QString &key)> footerToggle{};
    // The bubble's rectangle in screen coordinates.
    std::function<void(const QString &key, const QRect &bubble)> openActions{};
    std::function<void(const QString &userId)> senderTap{};
};

class ChatRowProvider : public MessageRowProvider
{
public:
    // Bubbles kept laid out; the rows a long scroll left behind are laid out again when they
    // come back.
    static constexpr int kKeptBubbles = 400;

    ChatRowProvider(const MessageRowContext &context, BubbleActions actions = {});
    ~ChatRowProvider() override;

    // The list the rows are shown in: its palette and font give the theme (a new palette, as
    // when the desktop turns dark, is taken at the next paint), and rows whose height changes
    // are told to it.
    void attachView(MessageListView *view);
    void setTheme(const AppPalette &palette, const QFont &base);
    void setAvatarCache(AvatarCache *avatars) { m_avatars = avatars; }
    // The context changed: every row's input is worked out again when it is next measured or
    // painted, and only rows whose input differs are laid out again.
    void contextChanged();

    int rowCount() const override;
    QString rowKey(int index) const override;
    int estimatedHeight(int index, int width) const override;
    int measure(int index, int width) override;
    void paint(QPainter &painter, const QRect &rect, int index,
               const MessageRowState &state) override;
    void click(int index, const QPoint &position, Qt::MouseButton button) override;
    QString accessibleName(int index) const override;

    // The row's bubble as last built, or null; for tests and the actions overlay.
    const MessageBubble *bubbleAt(int index) const;
    int keptBubbles() const { return int(m_entries.size()); }

private:
    // A row's highlight coming in or going out.
    struct Fade
    {
        QElapsedTimer clock;
        double from = 0;
        bool rising = false;
    };

    struct Entry
    {
        std::unique_ptr<MessageBubble> bubble;
        quint64 generation = 0;
        quint64 used = 0;
        int width = -1;
        int height = 0;
    };

    Entry &entryFor(int index) const;
    int layOut(Entry &entry, int width) const;
    void trim() const;
    QRect globalBubbleRect(int index, const MessageBubble &bubble) const;
    // The highlight's amount for this paint; asks for the next frame while it moves.
    double highlightOf(const QString &key, bool highlighted);

    const MessageRowContext &m_context;
    BubbleActions m_actions;
    BubbleTheme m_theme;
    AvatarCache *m_avatars = nullptr;
    QPointer<MessageListView> m_view;
    qint64 m_paletteKey = 0;
    quint64 m_generation = 1;
    mutable quint64 m_clock = 0;
    mutable std::unordered_map<QString, Entry> m_entries;
    QHash<QString, QSet<int>> m_revealed;
    QHash<QString, Fade> m_fades;
    PictureCache m_pictures;
    QEasingCurve m_easing;
};

} // namespace kiveta
