/*
 * Builds the texts of the bridge's own exceptions and the shortened hex form of a reply that they
 * may quote.
 */
#include "app/bridge/core_errors.h"

namespace kiveta {

namespace {
constexpr qsizetype kQuotedReplyBytes = 64;
} // namespace

// The base class is initialised before the member, so the text is composed from message_ before it
// is moved away.
CoreBridgeError::CoreBridgeError(QString message_)
    : AppException(QStringLiteral("CoreBridgeError"),
                   QStringLiteral("CoreBridgeError: ") + message_)
    , message(std::move(message_))
{}

CoreWireError::CoreWireError(QString message_)
    : AppException(QStringLiteral("CoreWireError"), QStringLiteral("CoreWireError: ") + message_)
    , message(std::move(message_))
{}

CoreStreamClosed::CoreStreamClosed()
    : AppException(QStringLiteral("CoreStreamClosed"),
                   QStringLiteral("CoreStreamClosed: the native core closed a stream"))
{}

QString quotedReply(const QByteArray &reply)
{
    // A reply of 100 bytes shows its first 64 in hex and then its full size, while one of exactly
    // 64 is shown whole.
    QString text =
        QString::fromLatin1(reply.first(qMin(reply.size(), kQuotedReplyBytes)).toHex(' '));
    if (reply.size() > kQuotedReplyBytes)
        text += QStringLiteral(" … (%1 bytes)").arg(reply.size());
    return text;
}

} // namespace kiveta
