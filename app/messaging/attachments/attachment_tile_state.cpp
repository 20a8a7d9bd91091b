/*
 * Runs the actions of one attachment tile as coroutines: each asks the store or the platform for
 * something, puts the outcome into the tile's fields or a snack, and announces state changes
 * through changed(). The tile may be destroyed or unmounted while an action waits, so members are
 * touched after a wait only once a QPointer, and usually the mounted flag too, has been checked.
 * Failures of loading and saving end up as text for the user and do not leave the coroutine.
 */
#include "app/messaging/attachments/attachment_tile_state.h"

#include "app/core/app_exceptions.h"
#include "app/core/crash_log.h"
#include "app/core/guarded_task.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QUrl>

namespace kiveta {

namespace {

using namespace Qt::StringLiterals;

// A failure to reach the server says nothing about the application; everything else is kept.
bool isMissingConnection(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        // Without a status no reply was received; a 404 or 500 carries one and is therefore
        // recorded.
        return !error.status;
    } catch (...) {
        return false;
    }
}

} // namespace

AttachmentPlatform systemAttachmentPlatform()
{
    AttachmentPlatform platform;
    platform.openWithDefaultApp = [](const QString &file) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    };
    platform.saveDialog = [](QString initialFolder,
                             QString suggestedName) -> QCoro::Task<std::optional<QString>> {
        // With no folder known the bare name is passed, which leaves the starting folder to the
        // dialog.
        const QString start =
            initialFolder.isEmpty() ? suggestedName : QDir(initialFolder).filePath(suggestedName);
        const QString chosen = QFileDialog::getSaveFileName(nullptr, QString(), start);
        // The dialog returns an empty path when it is cancelled, which becomes "nothing chosen"
        // here.
        co_return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
    };
    return platform;
}

// The place comes with its preposition, "в <path>", as the store returns it, so none is added
// here.
QString attachmentSavedText(const QString &place)
{
    return u"Сохранено "_s + place + u" — там оно уже вне защиты приложения"_s;
}

QString attachmentSaveFailedText(std::exception_ptr failure)
{
    return u"Не удалось сохранить: "_s + failureText(failure);
}

AttachmentTileState::AttachmentTileState(AttachmentRecord record, QList<AttachmentRecord> files,
                                         AttachmentStore &store, AttachmentPlatform platform,
                                         QObject *parent)
    : QObject(parent)
    , m_record(std::move(record))
    , m_files(std::move(files))
    , m_store(store)
    , m_platform(std::move(platform))
{}

// Cancels nothing: running work goes on in the store, and its result is dropped when it arrives.
void AttachmentTileState::unmount()
{
    m_mounted = false;
}

// Emits even when the flag keeps its value, so fields set just before the call are announced along
// with it.
void AttachmentTileState::setBusy(bool busy)
{
    m_busy = busy;
    emit changed();
}

void AttachmentTileState::showSnack(const QString &text)
{
    if (m_mounted && m_platform.showSnack)
        m_platform.showSnack(text);
}

QCoro::Task<void> AttachmentTileState::openAttachment()
{
    QPointer<AttachmentTileState> self(this);
    // A record with a preview is loaded only if its file is already cached, so showing the tile
    // starts no download. One without a preview is loaded at once.
    if (m_record.preview) {
        const bool cached = co_await m_store.isAttachmentCached(m_record);
        if (!self || !cached)
            co_return;
    }
    co_await downloadAttachmentForView();
}

QCoro::Task<void> AttachmentTileState::downloadAttachmentForView()
{
    QPointer<AttachmentTileState> self(this);
    // Both fields change before the single signal, so a listener never sees the new load together
    // with the old error.
    m_busy = true;
    m_errorText.clear();
    emit changed();
    std::optional<QString> plain;
    std::exception_ptr failure;
    try {
        plain = co_await m_store.decryptedAttachment(m_record);
    } catch (...) {
        // Kept for later because a coroutine cannot wait inside a catch block.
        failure = std::current_exception();
    }
    // Stands before the check on the tile, so a failure is recorded even if the tile has gone
    // meanwhile; it uses no members.
    if (failure && !isMissingConnection(failure))
        spawnGuarded(CrashLog().recordError(failure, CrashSource::action));
    if (!self || !m_mounted)
        co_return;
    // Assigned on success only: a failed reload keeps the path known from before.
    if (plain)
        m_plainFile = plain;
    if (failure)
        m_errorText = QString::fromUtf16(kAttachmentOpenFailedText);
    setBusy(false);
}

QCoro::Task<void> AttachmentTileState::tap()
{
    if (m_record.mime.startsWith(u"image/"_s))
        co_await openAttachmentViewer();
    else if (!m_plainFile)
        co_await downloadThenOpen();
    else
        openWithDefaultApp();
}

QCoro::Task<void> AttachmentTileState::downloadThenOpen()
{
    QPointer<AttachmentTileState> self(this);
    co_await downloadAttachmentForView();
    // A failed first load leaves no plain file, so nothing is opened and the error text is all the
    // user sees.
    if (self && m_mounted && m_plainFile)
        openWithDefaultApp();
}

void AttachmentTileState::openWithDefaultApp()
{
    if (!m_plainFile || !m_platform.openWithDefaultApp)
        return;
    if (!m_platform.openWithDefaultApp(*m_plainFile))
        showSnack(QString::fromUtf16(kNoAppForFileText));
}

QCoro::Task<void> AttachmentTileState::openAttachmentViewer()
{
    if (!m_platform.openViewer)
        co_return;
    const QList<AttachmentRecord> files = m_files.isEmpty() ? QList{m_record} : m_files;
    // Stays 0 when the record is not among the files. With the files p0 and p1 and the record p1,
    // the viewer starts at 1.
    qsizetype index = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (files[i].storageKey == m_record.storageKey) {
            index = i;
            break;
        }
    }
    QPointer<AttachmentTileState> self(this);
    co_await m_platform.openViewer(files, int(index));
    // A file decrypted in the viewer shows on the tile at once.
    if (self && m_mounted)
        co_await openAttachment();
}

QCoro::Task<void> AttachmentTileState::saveAttachmentToPictures()
{
    QPointer<AttachmentTileState> self(this);
    setBusy(true);
    std::optional<QString> place;
    std::exception_ptr failure;
    try {
        place = co_await m_store.saveAttachmentCopy(m_record, m_platform.saveDialog);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_mounted)
        co_return;
    // When the dialog is cancelled there is neither a place nor a failure, so no notice appears
    // and only the busy flag is cleared.
    if (place)
        showSnack(attachmentSavedText(*place));
    if (failure)
        showSnack(attachmentSaveFailedText(failure));
    setBusy(false);
}

} // namespace kiveta
