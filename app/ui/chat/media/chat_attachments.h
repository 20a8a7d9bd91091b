#pragma once
// The attachment tiles of one chat screen: a tile state per file of a shown message, made when
// the row first asks for it (and loading as a newly shown tile does), dropped when its row
// leaves the list and all of them when the screen goes. A photo opens the image viewer over the
// screen's window; notices go to the screen's snack.

#include "app/messaging/attachments/attachment_tile_state.h"
#include "app/model/message.h"
#include "app/ui/chat/bubble/bubble_input.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace kiveta {

class AttachmentStore;
class ImageViewer;

class ChatAttachments : public QObject
{
    Q_OBJECT
public:
    // `platform` opens files and asks where to save; its viewer and snack are this owner's.
    ChatAttachments(std::shared_ptr<AttachmentStore> store, QWidget *screen,
                    AttachmentPlatform platform = systemAttachmentPlatform());
    ~ChatAttachments() override;

    // What the tile of the file is doing; idle without a store.
    TileStatus tileStatus(const Message &message, const AttachmentRecord &file);
    // A photo opens the viewer at it; another file is fetched when it has no copy yet, then
    // opened.
    void fileTap(const Message &message, int file);
    void fileFetch(const Message &message, int file);
    void fileSave(const Message &message, int file);
    // Lets go of the tiles of every row that is no longer shown.
    void keepRows(const std::function<bool(const QString &key)> &shown);

    AttachmentTileState *tile(const QString &key, int file) const;
    // The viewer open over the screen, if one is.
    ImageViewer *viewer() const;

signals:
    // A tile of the row changed what it shows.
    void rowChanged(const QString &key);

private:
    using TileKey = std::pair<QString, int>;

    // `shown`: the tile is being shown, so a new state loads as a shown tile does.
    AttachmentTileState *tileOf(const Message &message, int file, bool shown = false);
    QCoro::Task<void> openViewer(QList<AttachmentRecord> files, int index);

    std::shared_ptr<AttachmentStore> m_store;
    QPointer<QWidget> m_screen;
    AttachmentPlatform m_platform;
    std::map<TileKey, std::unique_ptr<AttachmentTileState>> m_tiles;
    QPointer<ImageViewer> m_viewer;
};

} // namespace kiveta
