#include "app/crypto/local_record_key.h"

#include "app/bridge/core_functions.h"

#include <QStringDecoder>

namespace kiveta {

namespace {

// Only a slot known to be empty gets a new key. Any other outcome that yields no key (a locked
// or missing secret service, a slot whose value is not a key) fails the load instead: a key that
// may still be readable later is never replaced, or everything sealed under it would be lost for
// good.
QCoro::Task<QByteArray> loadOrCreate(SecureKeySlot slot)
{
    const std::optional<QByteArray> stored = co_await slot.read();
    if (stored)
        co_return *stored;
    QByteArray created = co_await slot.create();
    co_return created;
}

} // namespace

LocalRecordKey::LocalRecordKey(SecureKeySlot slot)
    : m_state(std::make_shared<State>(State{std::move(slot), std::nullopt, nullptr}))
{}

QCoro::Task<QByteArray> LocalRecordKey::keyOf(std::shared_ptr<State> state)
{
    if (state->key) {
        // A const reference: this QCoro moves from any other lvalue given to co_return.
        const QByteArray &kept = *state->key;
        co_return kept;
    }
    if (!state->loading)
        state->loading = SharedResult<QByteArray>::start(loadOrCreate(state->slot));
    const std::shared_ptr<SharedResult<QByteArray>> loading = state->loading;
    QByteArray key;
    std::exception_ptr failure;
    try {
        key = co_await loading->wait();
    } catch (...) {
        failure = std::current_exception();
    }
    // Only a success is kept: after a failure the next use loads again.
    if (state->loading == loading)
        state->loading.reset();
    if (failure)
        std::rethrow_exception(failure);
    state->key = key;
    co_return key;
}

QCoro::Task<QByteArray> LocalRecordKey::localRecordKey() const
{
    return keyOf(m_state);
}

QCoro::Task<QByteArray> LocalRecordKey::seal(QByteArray plain) const
{
    std::shared_ptr<State> state = m_state;
    QByteArray key = co_await keyOf(std::move(state));
    QByteArray sealed = co_await sealLocalRecord(std::move(key), std::move(plain));
    co_return sealed;
}

QCoro::Task<QByteArray> LocalRecordKey::open(QByteArray sealed) const
{
    std::shared_ptr<State> state = m_state;
    QByteArray key = co_await keyOf(std::move(state));
    QByteArray plain = co_await openLocalRecord(std::move(key), std::move(sealed));
    co_return plain;
}

QCoro::Task<QString> LocalRecordKey::sealJson(nlohmann::ordered_json value) const
{
    QByteArray plain = QByteArray::fromStdString(value.dump());
    const QByteArray sealed = co_await seal(std::move(plain));
    co_return QString::fromLatin1(sealed.toBase64());
}

QCoro::Task<nlohmann::ordered_json> LocalRecordKey::openJson(QString stored) const
{
    const auto decoded = QByteArray::fromBase64Encoding(
        stored.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw FormatException(QStringLiteral("a sealed record is not base64"));
    QByteArray sealed = decoded.decoded;
    const QByteArray plain = co_await open(std::move(sealed));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(plain);
    if (utf8.hasError())
        throw FormatException(QStringLiteral("a sealed record is not UTF-8"));
    auto value = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (value.is_discarded())
        throw FormatException(QStringLiteral("a sealed record is not JSON"));
    co_return value;
}

} // namespace kiveta
