#include "app/platform/background_message.h"

#include "app/chats/islands/pinned_muted_store.h"
#include "app/core/app_exceptions.h"
#include "app/core/crash_log.h"
#include "app/platform/toasts.h"

#include <exception>

namespace kiveta {

namespace {

// The chat the message names: empty when it names none.
QString chatOf(const QVariantMap &message)
{
    const QString dataKey = QString::fromLatin1("data");
    if (!message.contains(dataKey))
        return {};
    const QVariant data = message.value(dataKey);
    if (data.typeId() != QMetaType::QVariantMap)
        throw FormatException(QString::fromLatin1("a push message's data is not a map"));
    const QString key = QString::fromLatin1("groupId");
    const QVariantMap fields = data.toMap();
    if (!fields.contains(key))
        return {};
    const QVariant groupId = fields.value(key);
    if (groupId.typeId() != QMetaType::QString)
        throw FormatException(QString::fromLatin1("a push message's groupId is not a text"));
    return groupId.toString();
}

bool mutedOnThisDevice(Preferences &preferences, const QString &chatId)
{
    try {
        return PinnedMutedStore(preferences).load().isMuted(chatId);
    } catch (...) {
        // A list that cannot be read mutes nothing: a missed notification is worse than one
        // too many.
        return false;
    }
}

QCoro::Task<void> notify(QVariantMap message, BackgroundMessageServices &services)
{
    co_await services.initialisePush();
    const QString chatId = chatOf(message);
    if (!chatId.isEmpty() && mutedOnThisDevice(services.preferences, chatId))
        co_return;
    co_await services.toasts.showNewMessage(chatId);
}

} // namespace

QCoro::Task<void> handleBackgroundMessage(QVariantMap message, BackgroundMessageServices services)
{
    std::exception_ptr failure;
    try {
        co_await notify(std::move(message), services);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // The background run ends with this call: the record is written before the error leaves.
    co_await CrashLog().recordError(failure, CrashSource::push);
    std::rethrow_exception(failure);
}

} // namespace kiveta
