#pragma once
// The composer's link preview: which link is previewed, the card shown and whether one is
// loading. A new link waits 750 ms before its page is fetched, so typing does not fetch every
// prefix; a result for a link that is no longer current is dropped.

#include "app/core/network_module.h"
#include "app/model/payload_kinds.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace kiveta {

class LinkPreviewState : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDelay{750};

    explicit LinkPreviewState(std::shared_ptr<net::PreviewFetcher> client, QObject *parent = nullptr);

    // Called with the whole text after every change of the composer's text.
    void scheduleLinkPreview(const QString &text);
    // While an existing message is edited no preview is scheduled.
    void setEditing(bool editing) { m_editing = editing; }
    // The user closed the card: the pending fetch is cancelled and the card cleared.
    void dismiss();
    // The composer was emptied: the same link typed again is previewed again.
    void clear();

    const std::optional<QUrl> &currentLink() const { return m_currentLink; }
    const std::optional<LinkPreview> &preview() const { return m_preview; }
    bool loading() const { return m_loading; }

signals:
    void changed();

private:
    void fetchCurrent();

    std::shared_ptr<net::PreviewFetcher> m_client;
    QTimer m_timer;
    std::optional<QUrl> m_currentLink;
    std::optional<LinkPreview> m_preview;
    bool m_loading = false;
    bool m_editing = false;
};

} // namespace kiveta
