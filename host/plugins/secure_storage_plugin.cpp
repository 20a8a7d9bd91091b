#include "host/plugins/secure_storage_plugin.h"

#include "host/linux/secret_read_ahead.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

namespace kiveta::host {

namespace {

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QVariantMap channelForm(const SecretAnswer &answer)
{
    if (answer.kind == SecretAnswerKind::entries) {
        QVariantMap entries;
        for (const SecretEntry &entry : answer.entries) {
            // The first of two entries under one key, as a lookup finds it (the reader puts the
            // text forms first).
            const QString key = fromUtf8(entry.key);
            if (!entries.contains(key))
                entries.insert(key, fromUtf8(entry.text));
        }
        return {{QStringLiteral("kind"), QStringLiteral("entries")},
                {QStringLiteral("entries"), entries}};
    }
    return {{QStringLiteral("kind"), answer.kind == SecretAnswerKind::locked
                                         ? QStringLiteral("locked")
                                         : QStringLiteral("failed")},
            {QStringLiteral("message"), fromUtf8(answer.message)}};
}

// Collects the child's answer as it arrives, on the UI thread's event loop.
struct PendingAnswer
{
    SecretReadAhead *readAhead = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    std::string bytes;
    // Kept here, not in the future, so that it can be wiped once handed over or not wanted.
    std::optional<SecretAnswer> answer;
    QPromise<void> promise;
    QFuture<void> arrived;
    bool asked = false;
    bool wanted = true;

    void forget()
    {
        wanted = false;
        if (answer)
            answer->wipe();
        answer.reset();
    }

    void readAvailable()
    {
        if (arrived.isFinished())
            return;
        char chunk[4096];
        for (;;) {
            const ssize_t step = read(readAhead->answerFd(), chunk, sizeof chunk);
            if (step > 0) {
                bytes.append(chunk, std::size_t(step));
                continue;
            }
            if (step < 0 && errno == EINTR)
                continue;
            if (step < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            break; // the child ended (or the pipe broke): what came is all there is
        }
        std::fill(chunk, chunk + sizeof chunk, '\0');
        notifier.reset();
        readAhead->finish();
        SecretAnswer decoded;
        const bool whole = decodeSecretAnswer(bytes, decoded);
        std::fill(bytes.begin(), bytes.end(), '\0');
        bytes.clear();
        if (whole && wanted)
            answer = std::move(decoded);
        decoded.wipe();
        promise.finish();
    }
};

} // namespace

void registerSecureStoragePlugin(engine::PluginRegistrar registrar, SecretReadAhead *readAhead)
{
    const QString channel = QStringLiteral("kiveta/secure_storage");
    auto pending = std::make_shared<PendingAnswer>();
    if (readAhead && readAhead->answerFd() >= 0) {
        pending->readAhead = readAhead;
        pending->promise.start();
        pending->arrived = pending->promise.future();
        pending->notifier =
            std::make_unique<QSocketNotifier>(readAhead->answerFd(), QSocketNotifier::Read);
        PendingAnswer *state = pending.get();
        QObject::connect(pending->notifier.get(), &QSocketNotifier::activated,
                         [state] { state->readAvailable(); });
        // An answer already waiting is taken at once, not on the loop's next turn.
        state->readAvailable();
        // Not kept for an application that never asks.
        QTimer::singleShot(std::chrono::seconds(10), [unasked = std::weak_ptr(pending)] {
            if (const auto held = unasked.lock(); held && !held->asked)
                held->forget();
        });
    }
    registrar.setMethodHandler(
        channel, [channel, pending](QString method, QVariant argument) -> QCoro::Task<QVariant> {
            if (method != QStringLiteral("readAhead") || !pending->readAhead || pending->asked)
                throw engine::MissingPluginException(channel, method);
            // Asked once: whatever the entry, the answer read ahead is not kept for later.
            pending->asked = true;
            const QString service = argument.toMap().value(QStringLiteral("service")).toString();
            if (service.toStdString() != pending->readAhead->service()) {
                pending->forget();
                throw engine::MissingPluginException(channel, method);
            }
            // Usually in by now: taken at once rather than on the loop's next turn.
            pending->readAvailable();
            QFuture<void> arrived = pending->arrived;
            co_await arrived;
            if (!pending->answer)
                throw engine::MissingPluginException(channel, method);
            QVariantMap reply = channelForm(*pending->answer);
            pending->forget();
            co_return reply;
        });
}

} // namespace kiveta::host
