/*
 * Keeps one state per message file in a map keyed by row key and file index, made the first time a
 * row asks about that file or acts on it. Taps, fetches and saves find the state the same way and
 * start a guarded coroutine only while it is idle. The states reach back through two platform
 * callbacks that are set here, one for notices and one for the viewer. Their changes leave as
 * rowChanged with the key of the row.
 */
#include "app/ui/chat/media/chat_attachments.h"

#include "app/core/guarded_task.h"
#include "app/messaging/attachments/attachment_viewer_state.h"
#include "app/ui/chat/media/image_viewer.h"
#include "app/ui/widgets/snack_bar.h"

#include <QCoro/QCoroSignal>
#include <QTimer>

namespace kiveta {

namespace {

bool isImage(const AttachmentRecord &file)
{
    return file.mime.startsWith(QStringLiteral("image/"));
}

} // namespace

ChatAttachments::ChatAttachments(std::shared_ptr<AttachmentStore> store, QWidget *screen,
                                 AttachmentPlatform platform)
    : m_store(std::move(store))
    , m_screen(screen)
    , m_platform(std::move(platform))
{
    // Replaces whatever callback the caller passed in. The guarded screen pointer means a notice
    // that comes after the screen is gone is dropped.
    m_platform.showSnack = [this](const QString &text) {
        if (m_screen)
            showSnackText(m_screen, text);
    };
    m_platform.openViewer = [this](QList<AttachmentRecord> files, int index) {
        return openViewer(std::move(files), index);
    };
}

ChatAttachments::~ChatAttachments()
{
    for (auto &entry : m_tiles)
        entry.second->unmount();
    m_tiles.clear();
    // The viewer is a child of the window, not of this object, so it would stay open if it were
    // not closed here.
    if (m_viewer)
        m_viewer->closeViewer();
}

ImageViewer *ChatAttachments::viewer() const
{
    return m_viewer;
}

AttachmentTileState *ChatAttachments::tile(const QString &key, int file) const
{
    const auto found = m_tiles.find({key, file});
    return found == m_tiles.end() ? nullptr : found->second.get();
}

AttachmentTileState *ChatAttachments::tileOf(const Message &message, int file, bool shown)
{
    // Covers the -1 that tileStatus passes on when the message does not hold the file.
    if (!m_store || file < 0 || file >= message.payload.files.size())
        return nullptr;
    const QString key = messageKey(message);
    if (AttachmentTileState *known = tile(key, file))
        return known;
    // Positions in this list differ from file indexes: with a photo, a text file and a photo, the
    // last one is file 2 but picture 1.
    QList<AttachmentRecord> images;
    for (const AttachmentRecord &other : message.payload.files)
        if (isImage(other))
            images.append(other);
    auto state = std::make_unique<AttachmentTileState>(message.payload.files[file], images,
                                                       *m_store, m_platform);
    AttachmentTileState *made = state.get();
    connect(made, &AttachmentTileState::changed, this, [this, key] { emit rowChanged(key); });
    m_tiles.emplace(TileKey{key, file}, std::move(state));
    // The row asks while it is laid out; the first load starts after that, not inside it.
    if (shown) {
        // The tile is the timer's context, so a tile dropped before the event loop runs never
        // starts its load.
        QTimer::singleShot(0, made,
                           [made] { spawnGuarded(made->openAttachment(), CrashSource::widget); });
    }
    return made;
}

TileStatus ChatAttachments::tileStatus(const Message &message, const AttachmentRecord &file)
{
    const qsizetype index = message.payload.files.indexOf(file);
    const AttachmentTileState *state = tileOf(message, int(index), true);
    if (!state)
        return {};
    return {.busy = state->busy(),
            .errorText = state->errorText(),
            .file = state->plainFile().value_or(QString())};
}

void ChatAttachments::fileTap(const Message &message, int file)
{
    // A tap on a busy tile is ignored, not queued.
    if (AttachmentTileState *state = tileOf(message, file); state && !state->busy())
        spawnGuarded(state->tap(), CrashSource::widget);
}

void ChatAttachments::fileFetch(const Message &message, int file)
{
    if (AttachmentTileState *state = tileOf(message, file); state && !state->busy())
        spawnGuarded(state->downloadAttachmentForView(), CrashSource::widget);
}

void ChatAttachments::fileSave(const Message &message, int file)
{
    if (AttachmentTileState *state = tileOf(message, file); state && !state->busy())
        spawnGuarded(state->saveAttachmentToPictures(), CrashSource::widget);
}

void ChatAttachments::keepRows(const std::function<bool(const QString &key)> &shown)
{
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (shown(it->first.first)) {
            ++it;
            continue;
        }
        // Each tile is unmounted before erase destroys it, and erase hands back the next position.
        it->second->unmount();
        it = m_tiles.erase(it);
    }
}

QCoro::Task<void> ChatAttachments::openViewer(QList<AttachmentRecord> files, int index)
{
    if (!m_screen || !m_store)
        co_return;
    // One viewer at a time: closing the earlier one also ends the wait of the call that opened it.
    if (m_viewer)
        m_viewer->closeViewer();
    AttachmentPlatform platform = m_platform;
    // The viewer's copy of the platform cannot open a second viewer from inside the first.
    platform.openViewer = {};
    auto state = std::make_unique<AttachmentViewerState>(std::move(files), index, *m_store,
                                                         std::move(platform));
    QPointer<ImageViewer> viewer = new ImageViewer(std::move(state), m_screen);
    m_viewer = viewer;
    co_await qCoro(viewer.data(), &ImageViewer::closed);
}

} // namespace kiveta
