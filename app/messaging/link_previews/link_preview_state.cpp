/*
 * Drives the composer's preview card from its text. scheduleLinkPreview compares the first web
 * link with the current one and restarts the timer on a change; fetchCurrent then runs the fetch
 * as a guarded coroutine. Results come back through a callback that first checks that the state
 * still exists and still wants that link.
 */
#include "app/messaging/link_previews/link_preview_state.h"

#include "app/core/guarded_task.h"
#include "app/messaging/link_previews/link_preview.h"

#include <QPointer>

namespace kiveta {

namespace {

QString linkText(const std::optional<QUrl> &link)
{
    return link ? link->toString() : QString();
}

// Holds the client for the whole fetch, so a composer closed meanwhile frees nothing in use.
QCoro::Task<void> fetchFor(std::shared_ptr<net::PreviewFetcher> client, QUrl link,
                           std::function<void(std::optional<LinkPreview>)> show)
{
    std::optional<LinkPreview> preview = co_await fetchLinkPreview(*client, link);
    show(std::move(preview));
}

} // namespace

LinkPreviewState::LinkPreviewState(std::shared_ptr<net::PreviewFetcher> client, QObject *parent)
    : QObject(parent)
    , m_client(std::move(client))
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire up to 5% early, before the user has stopped typing the link.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kDelay);
    connect(&m_timer, &QTimer::timeout, this, &LinkPreviewState::fetchCurrent);
}

void LinkPreviewState::scheduleLinkPreview(const QString &text)
{
    if (m_editing)
        return;
    const std::optional<QUrl> link = firstPreviewLink(text);
    // Text typed around an unchanged link ends here, so it neither restarts the delay nor drops a
    // loaded card.
    if (linkText(link) == linkText(m_currentLink))
        return;
    // Stops the delay of the previous link, which matters most when the new text has no link and
    // nothing restarts the timer.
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
    m_timer.stop();
    m_preview.reset();
    m_loading = false;
    emit changed();
}

void LinkPreviewState::clear()
{
    // Forgetting the link also makes a fetch under way fail the link check in fetchCurrent. It
    // comes before dismiss so that listeners to changed() already see no link.
    m_currentLink.reset();
    dismiss();
}

void LinkPreviewState::fetchCurrent()
{
    if (!m_currentLink)
        return;
    const QUrl link = *m_currentLink;
    QPointer<LinkPreviewState> self(this);
    auto show = [self, link](std::optional<LinkPreview> preview) {
        if (!self || linkText(self->m_currentLink) != link.toString())
            return;
        self->m_preview = std::move(preview);
        // A failed fetch arrives as an empty preview and ends loading too, leaving no card.
        self->m_loading = false;
        emit self->changed();
    };
    spawnGuarded(fetchFor(m_client, link, show));
}

} // namespace kiveta
