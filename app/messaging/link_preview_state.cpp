/*
 * Keeps the link preview of a text being composed in step with its first link. A changed link
 * restarts a single-shot timer; when it fires, fetchCurrent starts a guarded coroutine whose
 * result is stored only if the link is still current. Listeners hear of each stored change through
 * changed().
 */
#include "app/messaging/link_preview_state.h"

#include "app/core/guarded_task.h"
#include "app/messaging/link_preview.h"

#include <QPointer>

namespace kiveta {

namespace {

QString linkText(const std::optional<QUrl> &link)
{
    return link ? link->toString() : QString();
}

// Holds the client for the whole fetch, so a composer closed meanwhile frees nothing in use.
QCoro::Task<void> fetchFor(QPointer<LinkPreviewState> state, std::shared_ptr<LinkPreviewClient> client,
                           QUrl link, std::function<void(std::optional<LinkPreview>)> show)
{
    std::optional<LinkPreview> preview = co_await fetchLinkPreview(*client, link);
    // The state may have been destroyed during the await; the QPointer is null then and the result
    // is dropped.
    if (state)
        show(std::move(preview));
}

} // namespace

LinkPreviewState::LinkPreviewState(std::shared_ptr<LinkPreviewClient> client, QObject *parent)
    : QObject(parent)
    , m_client(std::move(client))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelay);
    connect(&m_timer, &QTimer::timeout, this, &LinkPreviewState::fetchCurrent);
}

void LinkPreviewState::scheduleLinkPreview(const QString &text)
{
    if (m_editing)
        return;
    const std::optional<QUrl> link = firstPreviewLink(text);
    // No link and an empty link give the same text, so presence is compared as well.
    if (linkText(link) == linkText(m_currentLink) && link.has_value() == m_currentLink.has_value())
        return;
    m_timer.stop();
    m_currentLink = link;
    if (link) {
        m_preview.reset();
        m_loading = true;
        m_timer.start();
        emit changed();
    } else if (m_preview || m_loading) {
        m_preview.reset();
        m_loading = false;
        emit changed();
    }
}

void LinkPreviewState::dismiss()
{
    // m_currentLink stays set, so the next scheduleLinkPreview with the same link returns early
    // and starts no new fetch.
    m_timer.stop();
    m_preview.reset();
    m_loading = false;
    emit changed();
}

void LinkPreviewState::fetchCurrent()
{
    if (!m_currentLink)
        return;
    const QUrl link = *m_currentLink;
    QPointer<LinkPreviewState> self(this);
    auto show = [self, link](std::optional<LinkPreview> preview) {
        // A result for a link replaced during the fetch must not overwrite the newer link's
        // loading state.
        if (!self || linkText(self->m_currentLink) != link.toString())
            return;
        self->m_preview = std::move(preview);
        self->m_loading = false;
        emit self->changed();
    };
    spawnGuarded(fetchFor(self, m_client, link, show));
}

} // namespace kiveta
