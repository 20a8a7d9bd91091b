/*
 * Loads an account's identity and archive keys from their secure slots, keeps them in memory once
 * found, and signs with the identity key. The keys live in a State shared by pointer, and methods
 * copy that pointer before awaiting, so a suspended call keeps it alive without the AccountKeys
 * object.
 */
#include "app/crypto/account_keys.h"

#include "app/bridge/core_functions.h"
#include "app/core/crash_log.h"

namespace kiveta {

AccountKeys::AccountKeys(const QString &accountId, SecureStorage storage)
    : m_state(std::make_shared<State>(
          State{SecureKeySlot(accountId, QStringLiteral("account_identity"), storage),
                SecureKeySlot(accountId, QStringLiteral("archive_master"), storage), std::nullopt,
                std::nullopt}))
{}

QCoro::Task<std::optional<QByteArray>> AccountKeys::readSlot(const SecureKeySlot &slot)
{
    std::optional<QByteArray> key;
    std::exception_ptr corrupted;
    try {
        key = co_await slot.read();
    } catch (const StateKeyCorrupted &) {
        // A catch block can't contain co_await, so the error is kept and recorded after it. Other
        // errors from the slot pass to the caller.
        corrupted = std::current_exception();
    }
    // A slot holding no usable key counts as empty, and is on record.
    if (corrupted)
        co_await CrashLog().recordError(std::move(corrupted), CrashSource::optional);
    co_return key;
}

QCoro::Task<std::optional<QByteArray>> AccountKeys::loadArchiveKey() const
{
    const std::shared_ptr<State> state = m_state;
    // An absent key is not remembered, so the next call reads the slot again.
    if (!state->accountIdentityKey) {
        const std::optional<QByteArray> key = co_await readSlot(state->identitySlot);
        // Another call may have filled the key during the await; the first one stored stays.
        if (!state->accountIdentityKey)
            state->accountIdentityKey = key;
    }
    if (!state->archiveMasterKey) {
        const std::optional<QByteArray> key = co_await readSlot(state->archiveSlot);
        if (!state->archiveMasterKey)
            state->archiveMasterKey = key;
    }
    // A copy: returning the member itself would move the held key out of it.
    std::optional<QByteArray> key = state->archiveMasterKey;
    co_return key;
}

QCoro::Task<std::optional<QByteArray>> AccountKeys::signWithAccountKey(QByteArray message) const
{
    const std::shared_ptr<State> state = m_state;
    // Called for its side effect: it loads the identity key as well.
    co_await loadArchiveKey();
    if (!state->accountIdentityKey)
        co_return std::nullopt;
    co_return co_await signWithKey(*state->accountIdentityKey, std::move(message));
}

QCoro::Task<void> AccountKeys::forget() const
{
    const std::shared_ptr<State> state = m_state;
    // Memory is cleared before the first await, so the held keys are gone even if a removal
    // throws.
    state->accountIdentityKey.reset();
    state->archiveMasterKey.reset();
    co_await state->archiveSlot.remove();
    co_await state->identitySlot.remove();
}

} // namespace kiveta
