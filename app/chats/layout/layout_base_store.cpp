/*
 * Keeps one account's layout base as a sealed JSON record with the version under "v", the base64
 * layout blob under "l" and any aliases under "a". Loading first removes the older preference,
 * then opens the record and reports an unreadable secure storage apart from a missing or damaged
 * base. Saving builds the record at once, queues its write on the chain of the same preference and
 * removes the older one afterwards. Neither touches the store object after its first suspension.
 */
#include "app/chats/layout/layout_base_store.h"

#include "app/core/account_preference_key.h"
#include "app/core/chained_result.h"
#include "app/core/preference_chain.h"

namespace kiveta {

namespace {

using Json = nlohmann::ordered_json;

// Version and layout must both be readable or there is no base. Aliases are optional, and one
// whose target is no text is left out alone.
std::optional<LayoutBase> baseFrom(const Json &json)
{
    if (!json.is_object() || !json.contains("v") || !json["v"].is_number_integer() ||
        !json.contains("l") || !json["l"].is_string())
        return std::nullopt;
    // Without the abort flag Qt skips characters outside the alphabet, and a damaged text would
    // decode to other bytes.
    const auto blob = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(json["l"].get<std::string>()),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!blob)
        return std::nullopt;
    std::optional<ChatLayout> layout = decodeLayoutBlob(blob.decoded);
    if (!layout)
        return std::nullopt;
    LayoutBase base{json["v"].get<qint64>(), std::move(*layout), {}};
    if (json.contains("a") && json["a"].is_object())
        for (const auto &[from, to] : json["a"].items())
            if (to.is_string())
                base.aliases.insert(QString::fromStdString(from),
                                    QString::fromStdString(to.get<std::string>()));
    return base;
}

Json jsonOf(const LayoutBase &base)
{
    Json json = Json::object();
    json["v"] = base.version;
    json["l"] = encodeLayoutBlob(base.layout.withoutDrafts()).toBase64().toStdString();
    // Left out when empty, which baseFrom reads as no aliases.
    if (!base.aliases.isEmpty()) {
        Json aliases = Json::object();
        for (const auto &[from, to] : base.aliases)
            aliases[from.toStdString()] = to.toStdString();
        json["a"] = std::move(aliases);
    }
    return json;
}

// The key is taken by value, so the coroutine owns its copy; the preferences must outlive the
// task.
QCoro::Task<void> dropOlderForm(Preferences *preferences, QString olderKey)
{
    bool present = false;
    try {
        present = preferences->getString(olderKey).has_value();
    } catch (const FormatException &) {
        // A value that is there but is no text must go too. The flag carries this out of the
        // handler, where co_await is not allowed.
        present = true;
    }
    if (present)
        co_await removePreferenceChained(*preferences, olderKey);
}

} // namespace

LayoutBaseStore::LayoutBaseStore(const QString &accountId, SecureStorage storage,
                                 Preferences &preferences)
    : m_olderKey(accountPreferenceKey(QStringLiteral("layout_base_"), accountId))
    , m_preferences(&preferences)
    , m_sealed(preferences, accountPreferenceKey(QStringLiteral("layout_base_v2_"), accountId),
               LocalRecordKey(SecureKeySlot(accountId, QString(kSlotName), std::move(storage))))
{}

QCoro::Task<StoredLayoutBase> LayoutBaseStore::load() const
{
    // Copied into the coroutine before it first suspends, so the read does not depend on the store
    // still existing.
    const SealedPreference sealed = m_sealed;
    co_await dropOlderForm(m_preferences, m_olderKey);
    StoredLayoutBase result;
    try {
        const std::optional<Json> json = co_await sealed.read();
        if (json)
            result.base = baseFrom(*json);
    } catch (const SecureStorageError &) {
        // Kept apart from having no base, because a base may well exist behind the key that could
        // not be read.
        result.keyUnavailable = true;
    } catch (const std::exception &) {
        // Of another kind, sealed under another key, or damaged: no base.
    }
    co_return result;
}

QCoro::Task<void> LayoutBaseStore::save(LayoutBase base) const
{
    const SealedPreference sealed = m_sealed;
    Preferences *preferences = m_preferences;
    const QString olderKey = m_olderKey;
    Json json = jsonOf(base);
    // Failures are caught inside the job, so they reach neither the chain nor the caller of save.
    // The captures belong to the lambda object, not to the coroutine's frame, so the job has to
    // stay alive until its task ends.
    WriteChain::Job write = [sealed, json]() -> QCoro::Task<void> {
        try {
            co_await sealed.write(json);
        } catch (const std::exception &) {
            // The previous base stays; the next sync merges against it.
        }
    };
    co_await preferenceChain(sealed.key()).run(std::move(write));
    // Runs even when the write failed, since the older form is of no use either way.
    co_await dropOlderForm(preferences, olderKey);
}

} // namespace kiveta
