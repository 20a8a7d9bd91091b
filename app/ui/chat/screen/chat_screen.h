#pragma once
// The screen of one open chat: its bar, the failure banner, the messages (a progress ring until
// they were laid out once, the text that stands in for an empty chat), the pinned message, the
// reply or edit bar, the link preview of the text being written, the topic the next message
// goes to, and at the bottom the composer or the banner that says why nothing can be sent. The
// state does the work; the screen shows it after every change and hands it what the user does.

#include "app/ui/chat/state/chat_screen_params.h"

#include <QImage>
#include <QSet>
#include <QWidget>

#include <memory>

class QStackedLayout;

namespace kiveta {

class ChatAppBar;
class ChatAttachments;
class ChatBanner;
class ChatRowProvider;
class ChatRowsSync;
class ChatScreenState;
class ComposerContextBar;
class ComposerField;
class ComposerRow;
class FeedNoteLine;
class LinkPreviewStrip;
class MessageListView;
class PinnedBar;
class ProgressRing;
class SnackBar;
class TopicChipsBar;
struct BubbleActions;
struct MessageRowContext;

class ChatScreen : public QWidget
{
    Q_OBJECT
public:
    // In the home's right pane the screen has no back button; a topic's screen has one.
    ChatScreen(ChatScreenParams params, bool inRightPane, QWidget *parent = nullptr);
    ~ChatScreen() override;

    ChatScreenState &state() const { return *m_state; }
    QString chatId() const;
    MessageListView *messageList() const { return m_list; }
    ComposerField *composerField() const { return m_field; }
    // The chat's title as the chat list shows it (the account's own names and titles); the
    // screen's bar follows it.
    void setTitle(const QString &title);
    // The keyboard goes to the composer, or to the messages where nothing can be sent.
    void focusComposer();

signals:
    void backRequested();
    // A topic of this chat opens on a screen of its own over this one.
    void topicScreenRequested(const kiveta::ChatScreenParams &params);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildFrame();
    void render();
    void renderBar();
    void renderTopics();
    void renderPinned();
    void renderList();
    void renderBottom();
    void onRowsSeen(const QStringList &keys);
    BubbleActions rowActions();

    std::unique_ptr<ChatScreenState> m_state;
    std::unique_ptr<MessageRowContext> m_context;
    std::unique_ptr<ChatRowsSync> m_rows;
    std::unique_ptr<ChatRowProvider> m_provider;
    std::unique_ptr<ChatAttachments> m_attachments;
    bool m_inRightPane = false;
    int m_shownGeneration = -1;
    QString m_shownSignature;
    QString m_title;
    // The reply bar's picture, decoded once per replied message.
    QString m_replyThumbnailKey;
    QImage m_replyThumbnail;
    // Long texts the reader asked to see in full, by row key.
    QSet<QString> m_expandedTexts;

    ChatAppBar *m_bar = nullptr;
    ChatBanner *m_error = nullptr;
    TopicChipsBar *m_topics = nullptr;
    PinnedBar *m_pinned = nullptr;
    QStackedLayout *m_area = nullptr;
    ProgressRing *m_ring = nullptr;
    QWidget *m_ringPage = nullptr;
    FeedNoteLine *m_feedNote = nullptr;
    MessageListView *m_list = nullptr;
    ComposerContextBar *m_contextBar = nullptr;
    LinkPreviewStrip *m_link = nullptr;
    ChatBanner *m_hint = nullptr;
    ChatBanner *m_closed = nullptr;
    ChatBanner *m_closedTopic = nullptr;
    ComposerRow *m_composerRow = nullptr;
    ComposerField *m_field = nullptr;
};

} // namespace kiveta
