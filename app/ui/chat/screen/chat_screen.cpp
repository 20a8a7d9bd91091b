/*
 * Puts the chat screen together and keeps its widgets in step with the screen state. The state
 * owns the data and reports changes by signals; each change runs render, which goes over the bar,
 * the banners, the message list and the composer area and reads what they show from the state.
 * User actions go the other way, from widgets and row callbacks to the state or the attachments.
 * The rows sync, the row context and the provider stand between the state and the list view, so
 * they are built before the view and must outlive it.
 */
#include "app/ui/chat/screen/chat_screen.h"

#include "app/chats/contacts/contact_names_controller.h"
#include "app/chats/group_queries.h"
#include "app/core/freed_memory.h"
#include "app/core/guarded_task.h"
#include "app/ui/chat/bubble/chat_row_builder.h"
#include "app/ui/chat/bubble/chat_row_provider.h"
#include "app/ui/chat/bubble/reply_quote.h"
#include "app/ui/chat/composer/composer_field.h"
#include "app/ui/chat/composer/composer_row.h"
#include "app/ui/chat/media/chat_attachments.h"
#include "app/ui/chat/message_list/message_list_view.h"
#include "app/ui/chat/screen/chat_app_bar.h"
#include "app/ui/chat/screen/chat_banner.h"
#include "app/ui/chat/screen/chat_rows_sync.h"
#include "app/ui/chat/screen/chat_screen_style.h"
#include "app/ui/chat/screen/composer_context_bar.h"
#include "app/ui/chat/screen/link_preview_strip.h"
#include "app/ui/chat/screen/message_preview_text.h"
#include "app/ui/chat/state/chat_screen_state.h"
#include "app/ui/chat/views/feed_note_line.h"
#include "app/ui/chat/views/pinned_bar.h"
#include "app/ui/topics/topic_chips_bar.h"
#include "app/ui/style/app_palette.h"
#include "app/ui/widgets/progress_ring.h"
#include "app/ui/widgets/snack_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSet>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace kiveta {

namespace {

constexpr const auto &st = style::kChatScreen;

const QString kClosedDirect =
    QStringLiteral("Чат закрыт, отправлять сообщения сюда больше нельзя.");
const QString kClosedGroup = QStringLiteral(
    "Вы больше не участник этой группы, отправлять и получать сообщения здесь нельзя.");
const QString kClosedTopic = QStringLiteral("Топик закрыт. Читать можно, писать — нет.");

// The cases go from narrow to wide: a chosen view is an empty topic, a count of zero is a chat
// without messages, and anything else is a chat that has messages but none to show here.
QString emptyListText(const ChatScreenState &state)
{
    if (state.currentView())
        return QStringLiteral("В этом топике пока пусто");
    if (state.group().messageCount == 0)
        return QStringLiteral("Сообщений пока нет");
    return QStringLiteral("Сообщения этого чата остались на устройстве, где вы их читали. Чтобы "
                          "история была на всех ваших устройствах, включите архив в «Профиле».");
}

} // namespace

ChatScreen::ChatScreen(ChatScreenParams params, bool inRightPane, QWidget *parent)
    : QWidget(parent)
    , m_state(std::make_unique<ChatScreenState>(std::move(params)))
    , m_inRightPane(inRightPane)
{
    // The callbacks below hold this reference for as long as the screen lives; it stays valid
    // because the state sits on the heap and its pointer is not replaced.
    ChatScreenState &state = *m_state;
    m_rows = std::make_unique<ChatRowsSync>([&state](const Message &message) {
        RowInputs inputs;
        const ChatViewModel &model = state.model();
        // Edits and reactions are looked up by sequence number, so a message that has no positive
        // one yet gets neither.
        if (message.seq > 0) {
            if (const auto edit = model.edits().constFind(message.seq);
                edit != model.edits().cend())
                inputs.edit = *edit;
            if (const auto reaction = model.reactions().constFind(message.seq);
                reaction != model.reactions().cend())
                inputs.reactions = *reaction;
        }
        if (message.payload.replyTo)
            inputs.replied = model.messageBySeq(*message.payload.replyTo);
        return inputs;
    });
    const ChatViewModel &model = state.model();
    // Needs the rows sync to exist already, since it is built from its rows; the provider below is
    // in turn built from this context.
    m_context = std::make_unique<MessageRowContext>(MessageRowContext{
        .visible = m_rows->rows(),
        .edits = model.edits(),
        .reactions = model.reactions(),
        .expandedTexts = m_expandedTexts,
    });
    m_context->memberOfDevice = [&state](const QString &deviceId) -> std::optional<RowMember> {
        // The first member record with this device wins; a device that is not among the members
        // gives no value.
        for (const MemberRecord &member : state.group().members) {
            if (member.deviceId != deviceId)
                continue;
            RowMember row;
            row.userId = member.userId;
            row.displayName = member.displayName;
            if (state.params().contactNames)
                row.alias = state.params().contactNames->aliasOf(member.userId);
            row.avatarUrl = member.avatarUrl.value_or(QString());
            row.username = member.username.value_or(QString());
            // All devices of one person share the key of their first listed device.
            Message sent;
            // The author function takes a whole message, so one carrying nothing but the device id
            // stands in. Without such a function the device id itself is the key, and two devices
            // of one person count as two authors.
            sent.senderDeviceId = deviceId;
            const AuthorKeyOf &authorOf = state.model().authorKeyOf();
            row.authorKey = authorOf ? authorOf(sent) : deviceId;
            return row;
        }
        return std::nullopt;
    };
    m_context->loadedMessage = [&state](qint64 seq) { return state.model().loadedMessage(seq); };
    m_context->topic = [&state](const QString &topicId) -> std::optional<TopicRecord> {
        return state.model().topics().topicById(topicId);
    };
    m_context->previewText = [&state](const Message &message) {
        return messagePreviewText(message, state.model().effectiveText(message),
                                  state.model().effectiveFormats(message));
    };
    m_attachments = std::make_unique<ChatAttachments>(state.params().attachments, this);
    // Goes through the screen at each call, so the attachments must be there for as long as the
    // list may ask for tiles.
    m_context->tileStatus = [this](const Message &message, const AttachmentRecord &file) {
        return m_attachments->tileStatus(message, file);
    };
    m_context->ownDeviceId = state.params().ownDeviceId;
    // The device id and this flag are set once, while renderList writes the fields that change as
    // the screen is used.
    m_context->direct = state.group().isDirect;

    m_provider = std::make_unique<ChatRowProvider>(*m_context, rowActions());
    buildFrame();

    connect(m_state.get(), &ChatScreenState::changed, this, &ChatScreen::render);
    connect(m_state.get(), &ChatScreenState::snackRequested, this,
            [this](const QString &text) { showSnackText(this, text); });
    connect(m_state.get(), &ChatScreenState::jumpRequested, this,
            [this](const QString &key) { m_list->jumpToKey(key); });
    connect(m_state.get(), &ChatScreenState::topicScreenRequested, this,
            &ChatScreen::topicScreenRequested);
    connect(m_state.get(), &ChatScreenState::closeRequested, this, &ChatScreen::backRequested);
    connect(m_state.get(), &ChatScreenState::latestRequested, this,
            [this] { m_list->scrollToLatest(true); });
    connect(m_list, &MessageListView::rowsSeen, this, &ChatScreen::onRowsSeen);
    connect(m_attachments.get(), &ChatAttachments::rowChanged, this, [this](const QString &key) {
        // The provider hears of the change first, because the list may ask it for the row as soon
        // as the row is reported.
        m_provider->contextChanged();
        m_rows->changeRow(*m_list, key);
    });
    // The first render shows the state as built. Opening comes last, when the signals are
    // connected and the widgets exist, so nothing the state emits while opening is lost.
    render();
    m_state->open();
}

// Builds the callbacks the rows use. They get a row key and look the message up when they run
// instead of holding a copy, so a tap on a row that has since gone does nothing, and a tap on one
// that stayed acts on its current message.
BubbleActions ChatScreen::rowActions()
{
    BubbleActions actions;
    // A message of the list by its row key, if it is still shown.
    const auto shown = [this](const QString &key) -> std::optional<Message> {
        // The index maps a key to a position in the visible messages, which spares a search
        // through the list.
        const auto found = m_state->model().keyIndex().constFind(key);
        if (found == m_state->model().keyIndex().cend())
            return std::nullopt;
        return m_state->model().visible().value(*found);
    };
    actions.replyTap = [this, shown](const QString &key) {
        const std::optional<Message> message = shown(key);
        if (message && message->payload.replyTo)
            m_state->jumpToMessage(*message->payload.replyTo);
    };
    actions.retry = [this, shown](const QString &key) {
        if (const std::optional<Message> message = shown(key))
            spawnGuarded(m_state->retrySend(*message), CrashSource::widget);
    };
    // Makes the three file actions from one lookup: the member pointer says which attachment
    // method runs, and the file number is passed on as it came.
    const auto onFile = [this, shown](void (ChatAttachments::*run)(const Message &, int)) {
        return [this, shown, run](const QString &key, int file) {
            if (const std::optional<Message> message = shown(key))
                (m_attachments.get()->*run)(*message, file);
        };
    };
    actions.fileTap = onFile(&ChatAttachments::fileTap);
    actions.fileFetch = onFile(&ChatAttachments::fileFetch);
    actions.fileSave = onFile(&ChatAttachments::fileSave);
    actions.toggleText = [this](const QString &key) {
        // Removal reports whether the key was there, so this is a toggle: an expanded text
        // collapses, and any other is added to the expanded ones.
        if (!m_expandedTexts.remove(key))
            m_expandedTexts.insert(key);
        m_provider->contextChanged();
        m_rows->changeRow(*m_list, key);
    };
    actions.footerToggle = [this](const QString &key) {
        // One row at most has its times open. With A open, a tap on B stores B and redraws both
        // rows; a second tap on B clears the key and redraws B once, because the old key equals
        // the tapped one.
        const std::optional<QString> before = m_context->openTimesKey;
        m_context->openTimesKey = before == key ? std::nullopt : std::optional(key);
        m_provider->contextChanged();
        if (before)
            m_rows->changeRow(*m_list, *before);
        if (before != key)
            m_rows->changeRow(*m_list, key);
    };
    return actions;
}

ChatScreen::~ChatScreen()
{
    // Disconnecting comes first so that nothing emitted while leaving reaches a screen that is
    // being taken down. The list is then deleted by hand: left to the QWidget destructor, it would
    // go after the members of this class, and so after the rows and the provider it reads.
    m_state->disconnect(this);
    m_state->leave();
    // The list reads the rows until it goes; it goes before them, and the tiles after it.
    delete std::exchange(m_list, nullptr);
    m_attachments.reset();
}

QString ChatScreen::chatId() const
{
    return m_state->group().id;
}

// An empty title gives the choice back to renderBar, which then works one out from the group. Only
// the bar depends on the title, so the rest is not rendered.
void ChatScreen::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    renderBar();
}

void ChatScreen::focusComposer()
{
    // A closed chat or topic hides the composer, and the list takes the focus so that keys still
    // work. isVisible() is also false while the screen itself is hidden, so the field gets the
    // focus only on a shown screen.
    if (m_composerRow->isVisible())
        m_field->setFocus(Qt::OtherFocusReason);
    else
        m_list->setFocus(Qt::OtherFocusReason);
}

// Needs the state and the provider. The order in which widgets join the column is their order on
// the screen from top to bottom; render later decides which of them are visible.
void ChatScreen::buildFrame()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new ChatAppBar(m_state->params().avatarCache, this);
    connect(m_bar, &ChatAppBar::backRequested, this, &ChatScreen::backRequested);
    column->addWidget(m_bar);

    m_error = new ChatBanner(ChatBanner::Look::error, this);
    column->addWidget(m_error);
    m_topics = new TopicChipsBar(this);
    connect(m_topics, &TopicChipsBar::allSelected, this, [this] { m_state->showView(std::nullopt); });
    connect(m_topics, &TopicChipsBar::topicSelected, this,
            [this](const QString &topicId) { m_state->showView(topicId); });
    column->addWidget(m_topics);
    m_pinned = new PinnedBar(this);
    column->addWidget(m_pinned);

    auto *areaHost = new QWidget(this);
    // Shows one page at a time, the ring or the list, in the same place.
    m_area = new QStackedLayout(areaHost);
    m_ringPage = new QWidget(areaHost);
    auto *ringBox = new QVBoxLayout(m_ringPage);
    m_ring = new ProgressRing(st.composer.buttonSize, st.composer.ringStroke, m_ringPage);
    m_ring->setAccessibleName(QStringLiteral("Загрузка сообщений"));
    ringBox->addWidget(m_ring, 0, Qt::AlignCenter);
    m_list = new MessageListView(m_provider.get(), areaHost);
    // The link goes both ways: the list gets the provider when it is made, and the provider can
    // get its view only once the list exists.
    m_provider->attachView(m_list);
    m_provider->setAvatarCache(m_state->params().avatarCache);
    m_area->addWidget(m_ringPage);
    m_area->addWidget(m_list);
    // The stretch gives the message area the spare height; when a banner or bar appears, the room
    // comes out of this area.
    column->addWidget(areaHost, 1);
    m_feedNote = new FeedNoteLine(FeedNote::loading, this);
    column->addWidget(m_feedNote);

    m_contextBar = new ComposerContextBar(this);
    connect(m_contextBar, &ComposerContextBar::dismissed, this, [this] {
        // An edit is cancelled before a reply, in the same order in which renderBottom picks what
        // the bar shows, so dismissing acts on what the user sees.
        if (m_state->editTarget())
            m_state->cancelEdit();
        else
            m_state->setReplyTarget(std::nullopt);
    });
    column->addWidget(m_contextBar);

    m_link = new LinkPreviewStrip(this);
    connect(m_link, &LinkPreviewStrip::hideRequested, this,
            [this] { m_state->hideLinkPreview(); });
    column->addWidget(m_link);

    m_hint = new ChatBanner(ChatBanner::Look::neutral, this);
    column->addWidget(m_hint);

    m_closed = new ChatBanner(ChatBanner::Look::neutral, this);
    column->addWidget(m_closed);
    m_closedTopic = new ChatBanner(ChatBanner::Look::neutral, this);
    m_closedTopic->setIcon(LineIcon::lock);
    m_closedTopic->setText(kClosedTopic);
    column->addWidget(m_closedTopic);

    m_composerRow = new ComposerRow(*m_state, this);
    m_field = m_composerRow->field();
    column->addWidget(m_composerRow);
}

// Runs on each change of the state, however small, so the costly parts check for themselves
// whether anything differs. The list comes before the bottom because renderList refreshes the row
// context, from which renderBottom builds the reply quote.
void ChatScreen::render()
{
    renderBar();
    const std::optional<QString> &error = m_state->errorText();
    m_error->setVisible(error.has_value());
    if (error)
        m_error->setText(*error);
    renderTopics();
    renderPinned();
    renderList();
    renderBottom();
}

void ChatScreen::renderTopics()
{
    const ChatScreenState &state = *m_state;
    const QList<TopicWithCounts> &topics = state.model().topicSummaries();
    // The chips need at least two topics to choose from, and a nested screen leaves them out
    // because it is already about one view.
    const bool shown = !state.params().nested && state.params().topicsEnabled && topics.size() >= 2;
    m_topics->setVisible(shown);
    if (shown)
        m_topics->setTopics(topics, state.currentView());
}

void ChatScreen::renderPinned()
{
    const ChatScreenState &state = *m_state;
    const std::optional<Message> pinned = state.model().pinnedMessage();
    m_pinned->setVisible(pinned.has_value());
    if (!pinned)
        return;
    PinnedBarContent content;
    content.preview = messagePreviewText(*pinned, state.model().effectiveText(*pinned),
                                         state.model().effectiveFormats(*pinned));
    content.author = pinned->own ? QStringLiteral("Вы") : state.memberName(pinned->senderDeviceId);
    // The tap keeps just the sequence number, not the message, and the state finds the message
    // when the jump is asked for.
    const qint64 seq = pinned->seq;
    content.tap = [this, seq] { m_state->jumpToMessage(seq); };
    m_pinned->setContent(std::move(content));
}

void ChatScreen::renderBar()
{
    const ChatScreenState &state = *m_state;
    const GroupRecord &group = state.group();
    const QString &own = state.params().ownDeviceId;
    ChatAppBarContent content;
    // A nested screen has a back button even in the right pane; a plain chat has one just outside
    // it.
    content.showBack = state.params().nested || !m_inRightPane;
    // Stays empty when there is no contact names controller; the functions it is passed to below
    // get it in that state too.
    AliasOf aliasOf;
    if (ContactNamesController *names = state.params().contactNames)
        aliasOf = [names](const QString &userId) { return names->aliasOf(userId); };
    if (!state.params().nested) {
        // A title given through setTitle wins over the one worked out from the group.
        content.title = m_title.isEmpty() ? displayTitle(group, own, aliasOf) : m_title;
        content.seed = group.id;
        // For a peer that is gone the address and the subtitle stay empty, and the bar draws the
        // crossed badge instead of an avatar.
        if (group.isDirect && isPeerGone(group, own)) {
            content.mark = ChatAppBarContent::Mark::unavailable;
        } else {
            content.avatarAddress = avatarUrlFor(group, own).value_or(QString());
            if (group.isDirect) {
                if (const std::optional<MemberRecord> peer = peerOf(group, own)) {
                    QStringList parts;
                    if (peer->username && !peer->username->isEmpty())
                        parts << QStringLiteral("@") + *peer->username;
                    // The peer's own name is added when the title shows another one: a peer "user"
                    // named "Name" with a local alias has "@user · Name" below the alias, and just
                    // "@user" when the shown name is the peer's own.
                    if (shownNameOf(aliasOf, *peer) != peer->displayName)
                        parts << peer->displayName;
                    content.subtitle = parts.join(QStringLiteral(" · "));
                }
            }
        }
    } else {
        const std::optional<QString> &view = state.currentView();
        // Three kinds of view are told apart: no value is all messages, an empty id is the general
        // topic, and any other id is looked up. An id that is not found gets a generic title.
        if (!view) {
            content.mark = ChatAppBarContent::Mark::allMessages;
            content.title = QStringLiteral("Все сообщения");
        } else {
            content.mark = ChatAppBarContent::Mark::topic;
            const std::optional<TopicRecord> topic = state.model().topics().topicById(*view);
            if (view->isEmpty())
                content.title = QStringLiteral("Общее");
            else
                content.title = topic ? topic->title : QStringLiteral("Топик");
            // The general topic passes no emoji on, so its badge falls back to "#".
            if (topic && topic->emoji && !view->isEmpty())
                content.emoji = *topic->emoji;
        }
    }
    m_bar->setContent(content);
    setAccessibleName(content.title);
}

// Brings the row context up to date, picks the ring or the list, and then does the least the list
// needs: a reset, an update or nothing.
void ChatScreen::renderList()
{
    const ChatScreenState &state = *m_state;
    const ChatViewModel &model = state.model();
    const ListLayout &layout = model.layout();
    m_context->sendingClosed = state.isSendingClosed();
    m_context->chatGone = state.chatGone();
    m_context->currentView = state.currentView();
    m_context->now = nowMicros();
    // Follows the new context fields and comes before any call that may make the list lay out or
    // paint its rows.
    m_provider->contextChanged();

    const ChatListArea area = state.listArea();
    m_feedNote->setVisible(area.feedNote.has_value());
    if (area.feedNote)
        m_feedNote->setNote(*area.feedNote);
    const bool waiting = area.kind == ChatListArea::Kind::progress;
    m_area->setCurrentWidget(waiting ? m_ringPage : static_cast<QWidget *>(m_list));
    // The shown generation and signature are left alone here, so whatever changed during the wait
    // is still seen as new once the list comes back.
    if (waiting)
        return;
    m_list->setEmptyText(emptyListText(state));
    // A new generation means a new layout, which starts at its split index. Within a generation a
    // different signature leads to an update that keeps the rows on screen in place. Both branches
    // store the signature; without that in the first, the next render would run a needless update.
    if (layout.generation != m_shownGeneration) {
        m_shownGeneration = layout.generation;
        m_shownSignature = model.signature();
        m_rows->reset(*m_list, model.visible(), int(layout.splitIndex), layout.hasUnread,
                      area.unreadDivider);
    } else if (model.signature() != m_shownSignature) {
        // Most changes of the screen (the composer, a banner) leave the messages as they were.
        m_shownSignature = model.signature();
        m_rows->update(*m_list, model.visible());
    }
    // Follows the sync above, so the keys being tested are those of the rows the list has now.
    m_attachments->keepRows(
        [&model](const QString &key) { return model.keyIndex().contains(key); });
    m_list->setUnreadCount(model.unreadCount());
}

// Decides what stands below the messages. A closed chat comes before all else and hides the
// composer, the context bar, the link strip and the topic hint; a closed topic is looked at only
// in a chat that is still open.
void ChatScreen::renderBottom()
{
    const ChatScreenState &state = *m_state;
    const bool closed = state.isSendingClosed();
    const GroupRecord &group = state.group();
    m_closed->setVisible(closed);
    if (closed) {
        const bool warning = state.params().closedWarning;
        m_closed->setLook(warning ? ChatBanner::Look::warning : ChatBanner::Look::neutral);
        m_closed->setIcon(warning ? LineIcon::notInterested : LineIcon::lock);
        // A text from the parameters replaces the built-in ones, which differ for a direct chat
        // and a group.
        m_closed->setText(state.params().closedText.value_or(group.isDirect ? kClosedDirect
                                                                            : kClosedGroup));
    }
    const std::optional<QString> &view = state.currentView();
    std::optional<TopicRecord> topic;
    // The all-messages view and the general topic have no record looked up here, so neither can
    // count as a closed topic.
    if (view && !view->isEmpty())
        topic = state.model().topics().topicById(*view);
    const bool topicClosed = !closed && topic && topic->closed;
    m_closedTopic->setVisible(topicClosed);
    m_composerRow->setVisible(!closed && !topicClosed);

    const std::optional<Message> &edit = state.editTarget();
    const std::optional<Message> &reply = state.replyTarget();
    m_contextBar->setVisible(!closed && (edit || reply));
    // When both an edit and a reply are set, the edit is the one shown.
    if (edit) {
        m_contextBar->setContent({.editing = true,
                                  .preview = messagePreviewText(
                                      *edit, state.model().effectiveText(*edit),
                                      state.model().effectiveFormats(*edit))});
    } else if (reply) {
        // The bar shows the replied message as its quote in the list does.
        const ReplyQuoteContent quote = quoteOf(*m_context, *reply);
        const QString key = messageKey(*reply);
        // Decoding is done once per replied message, since this code runs on each change of the
        // screen. The key stays after the reply is dismissed, so replying to the same message
        // again reuses the image; a message without a thumbnail stores a null image.
        if (key != m_replyThumbnailKey) {
            m_replyThumbnailKey = key;
            m_replyThumbnail = quote.thumbnail ? decodeThumbnail(*quote.thumbnail) : QImage();
        }
        m_contextBar->setContent({.author = quote.name,
                                  .preview = quote.text,
                                  .thumbnail = m_replyThumbnail,
                                  .showPreview = !quote.text.isEmpty()});
    }

    const LinkPreviewState &link = state.linkPreview();
    // An edit hides the strip even when the state still has a preview.
    const bool linkShown = !closed && !edit && (link.preview() || link.loading());
    m_link->setVisible(linkShown);
    // While a preview loads the strip gets no value, even if the state still holds an earlier one.
    if (linkShown)
        m_link->setPreview(link.loading() ? std::nullopt : link.preview());

    // The topic the next message goes to, when it is not the one shown.
    const std::optional<QString> target = closed || topicClosed ? std::nullopt
                                                               : state.topicForNewMessage();
    // Both sides are optional, so with no view chosen any target differs from it. With "t1" shown
    // and "t1" as target there is no hint; with all messages shown the hint names "t1". A target
    // whose topic is not found gives no hint either.
    const std::optional<TopicRecord> targetTopic =
        target && target != view ? state.model().topics().topicById(*target) : std::nullopt;
    m_hint->setVisible(targetTopic.has_value());
    if (targetTopic) {
        QString name = targetTopic->title;
        // The emoji goes in front of the title with a space; a missing or empty one leaves the
        // title alone, without a leading space.
        if (targetTopic->emoji && !targetTopic->emoji->isEmpty())
            name = *targetTopic->emoji + QLatin1Char(' ') + name;
        m_hint->setText(QStringLiteral("Уйдёт в топик ") + name);
    }
    // Photos and files are not offered from the composer yet.
    m_composerRow->button()->setAttaching(true);
}

// Turns the keys the list reports into positions in the visible messages. Keys that are no longer
// in the model are dropped, and if none is left the state is not told.
void ChatScreen::onRowsSeen(const QStringList &keys)
{
    const ChatViewModel &model = m_state->model();
    QList<qsizetype> indices;
    indices.reserve(keys.size());
    for (const QString &key : keys) {
        const auto found = model.keyIndex().constFind(key);
        if (found != model.keyIndex().cend())
            indices.append(*found);
    }
    // Positions have meaning within one layout only, so the generation they were taken from goes
    // with them.
    if (!indices.isEmpty())
        m_state->markSeenUpTo(model.layout().generation, indices);
}

void ChatScreen::keyPressEvent(QKeyEvent *event)
{
    // Escape goes back from a nested screen and stops here. On a plain chat it takes the usual
    // path, where QWidget ignores the key and so lets the parent have it.
    if (event->key() == Qt::Key_Escape && m_state->params().nested) {
        emit backRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kiveta
