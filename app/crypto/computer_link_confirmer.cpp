/*
 * Takes one scanned text at a time through onCodeText, which parses it and passes it to confirm
 * for the server lookup, the checks, the question to the user and the signature. Both coroutines
 * hold a QPointer to the object and test it after awaiting, before they touch members, since the
 * object may be destroyed meanwhile. m_busy and m_lastHandled decide together which texts are
 * ignored.
 */
#include "app/crypto/computer_link_confirmer.h"

#include "app/crypto/identity_statement.h"

#include <QPointer>

namespace kiveta {

QString linkFailureText(const ApiException &error)
{
    switch (error.status.value_or(0)) {
    case 404:
        return QStringLiteral("Код не найден. Обновите его на компьютере.");
    case 410:
        return QStringLiteral("Код устарел. На компьютере уже показан новый — отсканируйте его.");
    case 403:
        return QStringLiteral("Подключать компьютер можно только с телефона.");
    default:
        return error.message;
    }
}

ComputerLinkConfirmer::ComputerLinkConfirmer(DeviceLinksApi linksApi, QString userId, Signer signer,
                                             AskUser askUser, QObject *parent)
    : QObject(parent)
    , m_linksApi(linksApi)
    , m_userId(std::move(userId))
    , m_signer(std::move(signer))
    , m_askUser(std::move(askUser))
{}

void ComputerLinkConfirmer::showError(QString text)
{
    m_errorText = std::move(text);
    emit changed();
}

QCoro::Task<std::optional<DeviceRecord>> ComputerLinkConfirmer::onCodeText(QString text)
{
    if (m_busy || text == m_lastHandled)
        co_return std::nullopt;
    const std::optional<DeviceLinkCode> code = parseLinkCode(text);
    if (!code) {
        // No timer clears this one: the foreign text stays ignored until another text replaces it.
        m_lastHandled = text;
        showError(QStringLiteral("Это не код подключения Kiveta"));
        co_return std::nullopt;
    }
    m_busy = true;
    m_errorText.reset();
    emit changed();
    QPointer<ComputerLinkConfirmer> self(this);
    std::optional<DeviceRecord> confirmed;
    std::optional<QString> failure;
    std::exception_ptr other;
    try {
        confirmed = co_await confirm(*code);
    } catch (const ApiException &error) {
        failure = linkFailureText(error);
    } catch (const FormatException &) {
        // A link id that cannot stand in a path, such as "..": never sent.
        failure = QStringLiteral("Это не код подключения Kiveta");
    } catch (...) {
        other = std::current_exception();
    }
    // Success returns with m_busy still set, so this object takes no further code. After
    // destruction no member below may be touched.
    if (!self || confirmed)
        co_return confirmed;
    if (failure)
        showError(*failure);
    m_busy = false;
    m_lastHandled = text;
    // The same code may be tried again once the user had a moment to refresh it.
    QTimer::singleShot(kRetryAfter, this, [this, text] {
        // If A fails at 0 s and B at 1 s, A's timer at 3 s finds B stored and leaves it; B's own
        // timer clears it at 4 s.
        if (m_lastHandled == text)
            m_lastHandled.reset();
    });
    // showError, where it ran, emitted while m_busy was still true, so listeners need this signal
    // to see the scanner idle.
    emit changed();
    // A scanner left busy would take no code again.
    if (other)
        std::rethrow_exception(other);
    co_return std::nullopt;
}

QCoro::Task<std::optional<DeviceRecord>> ComputerLinkConfirmer::confirm(DeviceLinkCode code)
{
    QPointer<ComputerLinkConfirmer> self(this);
    const DeviceRecord computer = co_await m_linksApi.linkDevice(code.linkId);
    if (!self)
        co_return std::nullopt;
    // The fingerprint comes from the scanned code and the key from the server. Only when they
    // agree may the account sign for this key, as it is then the one the computer showed.
    if (deviceFingerprint(computer.signaturePublicKey) != code.fingerprint) {
        showError(QStringLiteral("Код не совпал с компьютером на сервере. Обновите код на "
                                 "компьютере и отсканируйте снова."));
        co_return std::nullopt;
    }
    if (computer.kind != DeviceKind::desktop) {
        showError(QStringLiteral("Подключить можно только компьютер"));
        co_return std::nullopt;
    }
    if (!co_await m_askUser(computer) || !self)
        co_return std::nullopt;
    const qint64 generation = nextStatementGeneration(computer);
    // The generation signed here must be the one sent with the signature, so both use the same
    // value.
    const QByteArray statement =
        identityStatementBytes(computer.id, generation, computer.signaturePublicKey, m_userId);
    const std::optional<QByteArray> signature = co_await m_signer(statement);
    if (!self)
        co_return std::nullopt;
    if (!signature) {
        showError(QStringLiteral("Сначала введите пароль аккаунта на этом телефоне: без него "
                                 "подтвердить компьютер нечем."));
        co_return std::nullopt;
    }
    co_return co_await m_linksApi.confirmComputerLink(code.linkId, *signature, generation);
}

} // namespace kiveta
