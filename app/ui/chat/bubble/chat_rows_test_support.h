/*
 * Supplies message data and lookups for row tests with no server or store behind them. The context
 * works over the fixture's own containers and its callbacks read them when called, so a test can
 * change a message, a reaction or a reader in place and the next row built sees it. The static
 * makers return single values, and add() puts a message at the end of the shown list.
 */
#pragma once
// A small chat for the row tests: three people (Анна with two devices, Борис, and a device
// that left), messages made by kind, and a row context over them in a fixed time zone.

#include "app/ui/chat/bubble/chat_row_builder.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>

namespace kiveta::testing {

// Fixed, so that expected clock texts such as 08:03 do not depend on the machine's own zone.
inline const QTimeZone kTestZone = QTimeZone(QByteArrayLiteral("Europe/Moscow"));

// A local time in the test zone on 2026-03-10 (the fixture's today) shifted by days.
inline Micros at(int hour, int minute, int days = 0)
{
    // Negative days go back: at(23, 50, -1) is ten minutes before the fixture's today begins.
    const QDateTime local(QDate(2026, 3, 10).addDays(days), QTime(hour, minute), kTestZone);
    return fromMillis(local.toMSecsSinceEpoch());
}

// A picture of one colour encoded in memory. JPEG is lossy, so tests should compare its colours
// with some tolerance.
inline QByteArray jpeg(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The callbacks hold this, so a fixture has to stay where it was built and outlive the rows made
// over its context.
struct ChatFixture
{
    QList<Message> visible;
    QList<Message> loaded; // beyond the shown ones, for replies
    QHash<qint64, EditState> edits;
    QHash<qint64, MessageReactions> reactions;
    QSet<QString> expanded;
    QSet<qint64> readSeqs;
    QHash<QString, TopicRecord> topics;
    // Declared after the four containers it is built from, as members are initialised in the order
    // they are declared.
    MessageRowContext context{visible, edits, reactions, expanded};

    ChatFixture()
    {
        context.ownDeviceId = QStringLiteral("dev-me");
        context.ownMemberUserId = QStringLiteral("user-me");
        context.timeZone = kTestZone;
        context.now = at(18, 0);
        context.memberOfDevice = [](const QString &device) -> std::optional<RowMember> {
            // Both devices give the same member, so messages sent from either belong to one
            // person.
            if (device == QStringLiteral("dev-anna-1") || device == QStringLiteral("dev-anna-2"))
                return RowMember{QStringLiteral("user-anna"),
                                 QStringLiteral("Анна Смирнова"),
                                 std::nullopt,
                                 QString(),
                                 QStringLiteral("anna"),
                                 QStringLiteral("dev-anna-1")};
            if (device == QStringLiteral("dev-boris"))
                return RowMember{QStringLiteral("user-boris"), QStringLiteral("Борис"),
                                 QStringLiteral("Боря"),       QString(),
                                 QStringLiteral("boris"),      QStringLiteral("dev-boris")};
            if (device == QStringLiteral("dev-me"))
                return RowMember{
                    QStringLiteral("user-me"), QStringLiteral("Я"),     std::nullopt, QString(),
                    QStringLiteral("me"),      QStringLiteral("dev-me")};
            // A device not named above has no member, which is how a sender who left is played.
            return std::nullopt;
        };
        // Looks through the shown messages first, then the others. The pointer leads into those
        // lists, so it holds only until they change.
        context.loadedMessage = [this](qint64 seq) -> const Message * {
            for (const QList<Message> *list : {&visible, &loaded}) {
                for (const Message &message : *list) {
                    if (message.seq == seq)
                        return &message;
                }
            }
            return nullptr;
        };
        context.hasReaders = [this](const Message &m) { return readSeqs.contains(m.seq); };
        context.topic = [this](const QString &id) -> std::optional<TopicRecord> {
            const auto found = topics.constFind(id);
            return found == topics.cend() ? std::nullopt : std::optional(*found);
        };
        context.isAnimatedEmoji = [](const QString &key) { return key == QStringLiteral("1f44d"); };
    }

    static Message message(qint64 seq, const QString &device, Micros time, const QString &text)
    {
        Message m;
        m.groupId = QStringLiteral("chat-1");
        m.seq = seq;
        m.senderDeviceId = device;
        // Worked out from the device, so the own flag and the sender cannot disagree.
        m.own = device == QStringLiteral("dev-me");
        m.time = time;
        m.payload.text = text;
        // Without this the bubble would show its placeholder instead of the text.
        m.decrypted = true;
        return m;
    }

    // The reference is good until the next add(), since appending may move the list's items.
    Message &add(qint64 seq, const QString &device, Micros time, const QString &text)
    {
        visible.append(message(seq, device, time, text));
        return visible.last();
    }

    static AttachmentRecord photo(const QString &key, QSize size = QSize(400, 300),
                                  QColor colour = QColor(200, 60, 40))
    {
        AttachmentRecord file;
        file.storageKey = key;
        file.name = key + QStringLiteral(".jpg");
        file.mime = QStringLiteral("image/jpeg");
        file.size = 120000;
        // A real encoded picture, so a test can paint it and sample its colour.
        file.preview = jpeg(size, colour);
        return file;
    }
};

} // namespace kiveta::testing
