/*
 * Tracks which attachment of a list is current and decrypts, opens or saves it through the
 * AttachmentStore. Opening and saving run inside runViewerAction, which brackets the awaited work
 * with the busy flag and changed(). The current record is copied before a coroutine suspends, so
 * paging meanwhile does not change its target. The object may be destroyed during an await, so
 * code that touches members afterwards first checks a QPointer taken before it.
 */
#include "app/messaging/attachments/attachment_viewer_state.h"

#include "app/messaging/attachments/photo_preparation.h"

#include <QFile>
#include <QPointer>

#include <algorithm>

namespace kiveta {

QImage decodeAttachmentImage(const QString &plainFile)
{
    // The size is checked before the read, so a larger file is not loaded into memory; exactly 64
    // MiB still passes.
    QFile file(plainFile);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxViewedImageBytes)
        return {};
    return decodeReceivedImage(file.readAll());
}

AttachmentViewerState::AttachmentViewerState(QList<AttachmentRecord> files, int startIndex,
                                             AttachmentStore &store, AttachmentPlatform platform,
                                             QObject *parent)
    : QObject(parent)
    , m_files(std::move(files))
    , m_store(store)
    , m_platform(std::move(platform))
{
    setIndex(startIndex);
}

void AttachmentViewerState::setIndex(int index)
{
    // With three files, 7 becomes 2. An empty list gives 0, for which m_files.value() returns a
    // default record.
    m_index = std::clamp(index, 0, std::max(0, int(m_files.size()) - 1));
    emit changed();
}

void AttachmentViewerState::showSnack(const QString &text)
{
    if (m_shown && m_platform.showSnack)
        m_platform.showSnack(text);
}

// Uses no member after the await, so it needs no QPointer. A decryption failure reaches the
// caller.
QCoro::Task<QImage> AttachmentViewerState::currentImage()
{
    const AttachmentRecord record = m_files.value(m_index);
    const QString plain = co_await m_store.decryptedAttachment(record);
    co_return decodeAttachmentImage(plain);
}

QCoro::Task<void> AttachmentViewerState::runViewerAction(std::function<QCoro::Task<void>()> action)
{
    QPointer<AttachmentViewerState> self(this);
    m_busy = true;
    emit changed();
    // Held back so that the busy flag is cleared before the caller sees the failure.
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    // self is tested first, because m_shown must not be read once the object is gone.
    if (self && m_shown) {
        m_busy = false;
        emit changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> AttachmentViewerState::openCurrent()
{
    const AttachmentRecord record = m_files.value(m_index);
    std::function<QCoro::Task<void>()> action = [this, record] { return openAction(record); };
    co_await runViewerAction(std::move(action));
}

QCoro::Task<void> AttachmentViewerState::saveCurrent()
{
    const AttachmentRecord record = m_files.value(m_index);
    std::function<QCoro::Task<void>()> action = [this, record] { return saveAction(record); };
    co_await runViewerAction(std::move(action));
}

QCoro::Task<void> AttachmentViewerState::openAction(AttachmentRecord record)
{
    QPointer<AttachmentViewerState> self(this);
    std::optional<QString> plain;
    try {
        plain = co_await m_store.decryptedAttachment(record);
    } catch (...) {
        // Shown below as the notice that the file could not be opened.
    }
    if (!self)
        co_return;
    if (!plain)
        showSnack(QString::fromUtf16(kAttachmentOpenFailedText));
    else if (!m_platform.openWithDefaultApp || !m_platform.openWithDefaultApp(*plain))
        showSnack(QString::fromUtf16(kNoAppForFileText));
}

QCoro::Task<void> AttachmentViewerState::saveAction(AttachmentRecord record)
{
    QPointer<AttachmentViewerState> self(this);
    // Stays empty if the store returns no place; when there is no failure either, no notice is
    // shown.
    std::optional<QString> place;
    std::exception_ptr failure;
    try {
        place = co_await m_store.saveAttachmentCopy(record, m_platform.saveDialog);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (place)
        showSnack(attachmentSavedText(*place));
    if (failure)
        showSnack(attachmentSaveFailedText(failure));
}

} // namespace kiveta
