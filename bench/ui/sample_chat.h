// A group chat as the message benchmarks open it: three people and the user writing Russian
// texts of everyday lengths, a few messages a day over many days, every tenth message a photo
// with its small preview, some replies and reactions.
#pragma once

#include "app/ui/chat/bubble/chat_row_builder.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>

namespace kiveta::bench {

// The order matters: message i carries text i % 12, and message_list_bench.cpp picks rows 3, 7, 9
// and 5 for their long texts. Adding or moving an entry changes what that benchmark measures.
inline const QStringList &sampleTexts()
{
    static const QStringList texts{
        QStringLiteral("Привет! Ты сегодня будешь?"),
        QStringLiteral("Да, часам к семи, если электричка не опоздает"),
        QStringLiteral("Ок 👍"),
        QStringLiteral("Посмотрел макеты, в целом отлично, но есть пара замечаний по цветам и "
                       "отступам в шапке. Кнопка входа теряется на светлом фоне, а подпись под "
                       "логотипом лучше сделать на размер меньше."),
        QStringLiteral("Купила билеты на субботу 🎉"),
        QStringLiteral("Напомни, пожалуйста, адрес. Я записывал, но листок куда-то делся"),
        QStringLiteral("Спасибо!"),
        QStringLiteral(
            "Сегодня в офисе отключат воду с 14:00 до 16:00, плановые работы. Кофемашина "
            "тоже не будет работать, так что запаситесь заранее. Завтра всё вернут как "
            "было, обещали не задерживать."),
        QStringLiteral("Договорились, жду"),
        QStringLiteral("А что с отчётом за квартал? Бухгалтерия просит прислать до пятницы, иначе "
                       "не успеют свести цифры"),
        QStringLiteral("Скинь фото, когда доедешь"),
        QStringLiteral("Я уже на месте, вы где?"),
    };
    return texts;
}

// A small JPEG as a photo's preview carries it.
inline QByteArray samplePreview(int seed)
{
    // The seed sets only the two hues: seed 1 gives 37 and 53, and seed 10 gives 370 % 360 = 10
    // and 530 % 360 = 170.
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor::fromHsv((seed * 37) % 360, 120, 200));
    painter.fillRect(QRect(40, 120, 240, 120), QColor::fromHsv((seed * 53) % 360, 160, 120));
    // Painting has to be finished before the image is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// Must stay where it was built: loadedMessage captures this, so a copied or moved chat would still
// look messages up in the old object.
struct SampleChat
{
    QList<Message> visible;
    QHash<qint64, EditState> edits;
    QHash<qint64, MessageReactions> reactions;
    QSet<QString> expanded;
    // Declared after the four containers because members are initialised in declaration order.
    MessageRowContext context{visible, edits, reactions, expanded};

    // The ids are repeated in the constructor, in the own-device checks and in the table of names,
    // and have to match there.
    static inline const QStringList kDevices{QStringLiteral("dev-anna"),
                                             QStringLiteral("dev-boris"),
                                             QStringLiteral("dev-vera"), QStringLiteral("dev-me")};

    // Photos get storage keys of the round, so a new round decodes its previews anew.
    explicit SampleChat(int count, int round = 0)
    {
        // Every photo of a chat carries these same bytes; the storage key is what tells them
        // apart.
        const QByteArray preview = samplePreview(round);
        const QDateTime start(QDate(2026, 1, 5), QTime(8, 0));
        for (int i = 0; i < count; ++i) {
            Message m;
            m.groupId = QStringLiteral("chat");
            // Seqs start at 1 and have no gaps, which loadedMessage relies on to turn a seq into
            // an index.
            m.seq = i + 1;
            // Runs of one to three messages of one author.
            m.senderDeviceId = kDevices[(i / 2 + i / 7) % kDevices.size()];
            // Messages 0 and 1 are from dev-anna, 2 and 3 from dev-boris, 4 and 5 from dev-vera, 6
            // is the user's own, and 7 is from dev-anna again, since 7 / 2 + 7 / 7 = 4 wraps to 0.
            m.own = m.senderDeviceId == QStringLiteral("dev-me");
            // One message every 17 minutes, about 85 a day, so 5,000 of them span 59 days. The
            // cast comes before the multiplication to keep the seconds in 64 bits.
            m.time = fromMillis(start.addSecs(qint64(i) * 17 * 60).toMSecsSinceEpoch());
            m.decrypted = true;
            m.payload.text = sampleTexts()[i % sampleTexts().size()];
            // Messages 4, 14, 24 and so on. They keep their text, which goes along with the photo.
            if (i % 10 == 4) {
                AttachmentRecord photo;
                // Message 4 of round 1 gets r1-p4.
                photo.storageKey = QStringLiteral("r%1-p%2").arg(round).arg(i);
                photo.name = QStringLiteral("IMG_%1.jpg").arg(i);
                photo.mime = QStringLiteral("image/jpeg");
                photo.size = 1800000;
                photo.preview = preview;
                m.payload.files = {photo};
            }
            // The first match is i = 6, so the value starts at 3 and, read as a seq, always falls
            // inside the chat: message 6 has seq 7 and points at seq 3.
            if (i % 13 == 6 && i > 0)
                m.payload.replyTo = i - 3;
            // Keyed by seq, not by index: i = 2 puts its reaction under 3.
            if (i % 9 == 2)
                reactions.insert(
                    m.seq,
                    MessageReactions{{{QStringLiteral("👍"),
                                       {QStringLiteral("dev-anna"), QStringLiteral("dev-vera")}}},
                                     {}});
            visible.append(m);
        }
        context.ownDeviceId = QStringLiteral("dev-me");
        context.ownMemberUserId = QStringLiteral("user-me");
        // The clock is the last message's time, so rows come out the same whatever day the
        // benchmark runs. An empty chat has no last message to ask.
        context.now = visible.isEmpty() ? Micros{} : visible.last().time;
        context.memberOfDevice = [](const QString &device) -> std::optional<RowMember> {
            static const QHash<QString, QString> names{
                {QStringLiteral("dev-anna"), QStringLiteral("Анна Смирнова")},
                {QStringLiteral("dev-boris"), QStringLiteral("Борис Петров")},
                {QStringLiteral("dev-vera"), QStringLiteral("Вера")},
                {QStringLiteral("dev-me"), QStringLiteral("Я")}};
            const auto found = names.constFind(device);
            if (found == names.cend())
                return std::nullopt;
            // mid(4) drops the dev- prefix: dev-me becomes user-me, the same id as
            // ownMemberUserId.
            return RowMember{QStringLiteral("user-") + device.mid(4),
                             *found,
                             std::nullopt,
                             {},
                             device.mid(4),
                             device};
        };
        // Seq 1 is index 0. The bounds follow the current size of visible, so a cleared chat gives
        // null, and a returned pointer holds only until visible changes.
        context.loadedMessage = [this](qint64 seq) -> const Message * {
            return seq >= 1 && seq <= visible.size() ? &visible[int(seq - 1)] : nullptr;
        };
    }
};

} // namespace kiveta::bench
