/*
 * Serves the message list with row heights, painting and clicks, keeping a laid-out bubble for
 * each recently used message. entryFor finds or makes the bubble by message key and refreshes its
 * input through buildRow, layOut gives it a height for a width, and measure, paint and click build
 * on these. Bubbles are refreshed lazily: contextChanged only raises a generation number, so it
 * has to follow each change of the context that rows should show. Revealed spoilers and highlight
 * fades live outside the bubble cache and outlast it.
 */
#include "app/ui/chat/bubble/chat_row_provider.h"

#include "app/ui/chat/bubble/bubble_rules.h"
#include "app/ui/chat/bubble/bubble_style.h"
#include "app/ui/chat/message_list/message_list_layout.h"
#include "app/ui/chat/message_list/message_list_view.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kiveta {

namespace {

const style::BubbleStyle &st = style::kBubble;

// An average character's width against the text size, for estimates.
constexpr double kCharWidth = 0.55;

// Bubble widths are worked out from the width of the whole view, while the list hands over rows
// without their side insets, so these are added back.
int viewWidthFor(int rowWidth)
{
    return rowWidth + 2 * MessageListLayout::kSideInset;
}

} // namespace

// The application's palette and font serve until a view is attached and brings its own.
ChatRowProvider::ChatRowProvider(const MessageRowContext &context, BubbleActions actions)
    : m_context(context)
    , m_actions(std::move(actions))
    , m_theme(BubbleTheme::from(AppPalette::of(QApplication::palette()), QApplication::font()))
{}

ChatRowProvider::~ChatRowProvider() = default;

void ChatRowProvider::attachView(MessageListView *view)
{
    m_view = view;
    // Drops the link to the earlier viewport first, so attaching again never repaints twice or
    // reaches an old view. A null view just detaches.
    QObject::disconnect(&m_pictures, nullptr, nullptr, nullptr);
    if (view) {
        // A fetched picture decoded off the UI thread shows at the next paint.
        QObject::connect(&m_pictures, &PictureCache::ready, view->viewport(),
                         qOverload<>(&QWidget::update));
        // Remembered so that the first paint does not take the same palette for a new one and
        // clear the cache again.
        m_paletteKey = view->palette().cacheKey();
        setTheme(AppPalette::of(view->palette()), view->font());
    }
}

void ChatRowProvider::setTheme(const AppPalette &palette, const QFont &base)
{
    m_theme = BubbleTheme::from(palette, base);
    // Bubbles take the theme when their input is set, so all are dropped and made anew on next
    // use. This also ends any Entry reference still held.
    m_entries.clear();
}

void ChatRowProvider::contextChanged()
{
    // Nothing is rebuilt here. Each bubble compares generations when next used, so rows out of
    // sight cost nothing.
    ++m_generation;
}

int ChatRowProvider::rowCount() const
{
    return int(m_context.visible.size());
}

QString ChatRowProvider::rowKey(int index) const
{
    // The key follows the message, not its position, so a bubble stays with its message when rows
    // are added above it.
    return messageKey(m_context.visible[index]);
}

int ChatRowProvider::estimatedHeight(int index, int width) const
{
    // From the message's kind and the length of its text only: no layout, no fonts.
    const Message &message = m_context.visible[index];
    const bool other = !message.own && !m_context.direct;
    const double textWidth =
        std::max(1.0, bubbleTextWidth(viewWidthFor(width), !m_context.direct, message.own));
    const double pixels = st.textPixels * st.textScale;
    // At 40 characters a line, a text of 100 gives 2.5 and so 3 lines; an empty text still counts
    // as one. The lower bounds keep a very narrow view from dividing by zero.
    const double perLine = std::max(1.0, textWidth / (pixels * kCharWidth));
    const int lines = std::max<int>(1, int(std::ceil(message.payload.text.size() / perLine)));
    const double chrome =
        2 * st.paddingY + 2 * st.runGapOutside + st.metaPixels * st.textScale * st.metaLineHeight;
    double height = chrome + lines * pixels * st.textLineHeight;
    // An image is taken as 4:3 at the text's width, so 400 wide adds 300; other files add one
    // fixed row each.
    for (const AttachmentRecord &file : message.payload.files) {
        height +=
            file.mime.startsWith(QStringLiteral("image/")) ? textWidth * 3 / 4 : st.fileRowHeight;
    }
    if (message.payload.track || message.payload.place)
        height += textWidth * st.placeImageShare;
    // Room for the sender's name, added for each message of others in a group without asking
    // whether its run shows a header there.
    if (other)
        height += pixels;
    return int(height);
}

// Works in two steps: an entry of an older generation gets its input built again, but the bubble
// is set only if that input differs, so an unchanged row keeps its layout. The reference holds
// until trim or setTheme removes the entry.
ChatRowProvider::Entry &ChatRowProvider::entryFor(int index) const
{
    const Message &message = m_context.visible[index];
    const QString key = messageKey(message);
    Entry &entry = m_entries[key];
    // Each use takes a new, higher number, so no two entries share one and trim can order them.
    entry.used = ++m_clock;
    if (!entry.bubble || entry.generation != m_generation) {
        BubbleInput input = buildRow(m_context, index);
        if (!entry.bubble || !(entry.bubble->input() == input)) {
            if (!entry.bubble)
                entry.bubble = std::make_unique<MessageBubble>();
            entry.bubble->set(input, m_theme, m_context.timeZone);
            // The bubble may be new after trim or setTheme, so the spoilers opened earlier are
            // handed back to it.
            entry.bubble->setRevealed(m_revealed.value(key));
            // No row has this width, so the next layOut call must lay the bubble out again.
            entry.width = -1;
        }
        entry.generation = m_generation;
    }
    return entry;
}

int ChatRowProvider::layOut(Entry &entry, int width) const
{
    if (entry.width != width) {
        entry.height = entry.bubble->layOut(width, viewWidthFor(width));
        entry.width = width;
    }
    return entry.height;
}

void ChatRowProvider::trim() const
{
    if (m_entries.size() <= size_t(kKeptBubbles))
        return;
    // Drop the least recently used quarter at once, so trimming stays rare.
    std::vector<quint64> uses;
    uses.reserve(m_entries.size());
    for (const auto &[key, entry] : m_entries)
        uses.push_back(entry.used);
    // With 400 entries the cut is 100: nth_element puts the 101st lowest use at that place, and
    // the 100 entries below it go. The entry used last has the highest number and stays.
    const size_t cut = uses.size() / 4;
    std::nth_element(uses.begin(), uses.begin() + long(cut), uses.end());
    const quint64 oldest = uses[cut];
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->second.used < oldest ? m_entries.erase(it) : std::next(it);
}

int ChatRowProvider::measure(int index, int width)
{
    // The height is copied out before trimming, as no reference into the cache should be relied on
    // after it.
    const int height = layOut(entryFor(index), width);
    trim();
    return height;
}

void ChatRowProvider::paint(QPainter &painter, const QRect &rect, int index,
                            const MessageRowState &state)
{
    // Must come before entryFor, because setTheme clears the cache and would leave the entry
    // dangling.
    if (m_view && m_view->palette().cacheKey() != m_paletteKey) {
        m_paletteKey = m_view->palette().cacheKey();
        setTheme(AppPalette::of(m_view->palette()), m_view->font());
    }
    Entry &entry = entryFor(index);
    // The height already known for this width, or -1 when the bubble was just refreshed or had
    // another width. It has to be read before layOut overwrites it.
    const int before = entry.width == rect.width() ? entry.height : -1;
    const int height = layOut(entry, rect.width());
    const QString key = entry.bubble->input().key;
    const double highlight =
        highlightOf(key, state.highlighted || entry.bubble->input().highlighted);
    entry.bubble->paint(painter, rect.topLeft(), highlight, {m_avatars, &m_pictures});
    // A busy tile's ring turns while its row is painted.
    if (entry.bubble->animating() && m_view)
        QTimer::singleShot(style::kBubble.ringFrameMs, m_view->viewport(),
                           qOverload<>(&QWidget::update));
    // A row whose input changed since it was measured may have a new height; the list hears of
    // it after the paint, never during it.
    if (height != rect.height() && before != height && m_view) {
        // If a row of 60 is laid out anew at 80, this runs once; at a further paint the known
        // height is already 80 and nothing is posted, even if the list still gives it 60.
        QTimer::singleShot(0, m_view, [view = m_view, key] {
            if (!view)
                return;
            // Looked up by key, since rows may have moved or gone by the time this runs.
            const int at = view->layout().indexOfKey(key);
            if (at >= 0)
                view->rowChanged(at);
        });
    }
}

// Gives the strength of a row's highlight, from 0 to 1, and moves its fade on. A fade is created
// when a highlight starts, stays while it is held at full strength, and is erased once it has sunk
// back.
double ChatRowProvider::highlightOf(const QString &key, bool highlighted)
{
    auto found = m_fades.find(key);
    if (found == m_fades.end()) {
        if (!highlighted)
            return 0;
        found = m_fades.insert(key, Fade{});
        found->clock.start();
        found->rising = true;
    }
    Fade &fade = *found;
    const double progress = std::min(1.0, double(fade.clock.elapsed()) / st.highlightMs);
    const double to = fade.rising ? 1 : 0;
    const double value = fade.from + (to - fade.from) * m_easing.valueForProgress(progress);
    bool moving = progress < 1;
    if (highlighted != fade.rising) {
        // The highlight turns round from where it is.
        fade.from = value;
        fade.rising = highlighted;
        fade.clock.restart();
        moving = true;
    } else if (!moving && !fade.rising) {
        m_fades.erase(found);
        return 0;
    }
    // Repaints coalesce, so several rows on the move ask for one frame.
    if (moving && m_view)
        QTimer::singleShot(st.highlightFrameMs, m_view->viewport(), qOverload<>(&QWidget::update));
    return value;
}

// The bubble knows its place only within its row, so the row's place in the viewport is added
// before mapping to the screen. Without a view the rectangle stays local to the row.
QRect ChatRowProvider::globalBubbleRect(int index, const MessageBubble &bubble) const
{
    if (!m_view)
        return bubble.bubbleRect().toAlignedRect();
    const QRect row = m_view->layout().rowRect(index);
    const QRect local = bubble.bubbleRect().toAlignedRect().translated(row.topLeft());
    return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

void ChatRowProvider::click(int index, const QPoint &position, Qt::MouseButton button)
{
    Entry &entry = entryFor(index);
    MessageBubble &bubble = *entry.bubble;
    const BubbleInput &input = bubble.input();
    // A copy, so the key does not hang on the bubble while an action runs.
    const QString key = input.key;
    const BubbleHit hit = bubble.hitTest(position);
    using Kind = BubbleHit::Kind;
    // An action that was not given is skipped.
    auto call = [](const auto &action, const auto &...arguments) {
        if (action)
            action(arguments...);
    };
    if (button == Qt::RightButton) {
        // Reactions lead to their details; elsewhere on the bubble the actions open if the row
        // offers them. Blank space and the avatar do nothing.
        if (hit.kind == Kind::reaction || hit.kind == Kind::moreReactions)
            call(m_actions.reactionDetails, key);
        else if (hit.kind != Kind::none && hit.kind != Kind::avatar && input.openActions)
            call(m_actions.openActions, key, globalBubbleRect(index, bubble));
        return;
    }
    if (button != Qt::LeftButton)
        return;
    switch (hit.kind) {
    case Kind::avatar:
        if (input.senderTap && !hit.userId.isEmpty())
            call(m_actions.senderTap, hit.userId);
        break;
    case Kind::replyQuote:
        // Off when the replied message is not available, so the quote then ignores the click.
        if (input.replyTap)
            call(m_actions.replyTap, key);
        break;
    case Kind::reaction:
        if (input.react)
            call(m_actions.react, key, hit.emoji);
        break;
    case Kind::moreReactions:
        call(m_actions.reactionDetails, key);
        break;
    case Kind::file:
        call(m_actions.fileTap, key, hit.file);
        break;
    case Kind::fileFetch:
        call(m_actions.fileFetch, key, hit.file);
        break;
    case Kind::fileSave:
        call(m_actions.fileSave, key, hit.file);
        break;
    case Kind::removeUnsent:
        call(m_actions.removeUnsent, key);
        break;
    case Kind::retry:
        call(m_actions.retry, key);
        break;
    case Kind::link:
        call(m_actions.openLink, hit.address);
        break;
    case Kind::spoiler:
        // Stored by message key only when something was newly revealed, which lets entryFor
        // restore it in a bubble made later.
        if (bubble.reveal(hit.spoilerStart)) {
            m_revealed[key] = bubble.revealed();
            if (m_view)
                m_view->viewport()->update();
        }
        break;
    case Kind::toggle:
        call(m_actions.toggleText, key);
        break;
    case Kind::footerToggle:
        call(m_actions.footerToggle, key);
        break;
    case Kind::place:
        call(m_actions.placeTap, key);
        break;
    case Kind::track:
        call(m_actions.trackTap, key);
        break;
    // A left click does nothing here, though a right click on a mention or on the bubble itself
    // still opens the actions.
    case Kind::mention:
    case Kind::bubble:
    case Kind::none:
        break;
    }
}

QString ChatRowProvider::accessibleName(int index) const
{
    return entryFor(index).bubble->accessibleName();
}

// Only looks into the cache: it neither makes nor refreshes a bubble nor counts as a use. The
// result is null for a row without one, and the pointer lasts only as long as the entry.
const MessageBubble *ChatRowProvider::bubbleAt(int index) const
{
    const auto found = m_entries.find(rowKey(index));
    return found == m_entries.end() ? nullptr : found->second.bubble.get();
}

} // namespace kiveta
