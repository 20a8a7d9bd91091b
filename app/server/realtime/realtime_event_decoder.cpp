/*
 * Looks up a reader by event name and lets it build the record from the payload's members. The
 * readers share one accessor class, which settles how strictly a member is taken: a missing
 * required member drops the notice, while a mistyped optional number or broken base64 throws.
 * Where a reader needs several members, the order of its checks matters, since it decides whether
 * a payload with two faults is dropped or refused. No state is kept between calls.
 */
#include "app/server/realtime/realtime_event_decoder.h"

#include "app/core/app_exceptions.h"

#include <cmath>
#include <limits>

namespace kiveta {

namespace {

using Json = nlohmann::json;

// Reads the members of one payload; "required" readers give none for a missing or mistyped
// member, "optional" readers throw for a mistyped one.
class Members
{
public:
    // Keeps a view of the name and a reference to the payload, so both must outlive this object.
    Members(std::string_view event, const Json &payload)
        : m_event(event)
        , m_payload(payload)
    {}

    std::optional<QString> text(const char *key) const
    {
        const Json *value = find(key);
        if (!value || !value->is_string())
            return std::nullopt;
        return QString::fromStdString(value->get_ref<const std::string &>());
    }

    // None covers missing, null, mistyped and out of range alike, so the caller cannot tell them
    // apart.
    std::optional<qint64> requiredInteger(const char *key) const
    {
        const Json *value = find(key);
        return value ? integerOf(*value) : std::nullopt;
    }

    // Absent or null gives 0.
    qint64 optionalInteger(const char *key) const
    {
        // A missing member and an explicit null are the same here, but "4" in quotes throws. So
        // does a number too large for qint64.
        const Json *value = find(key);
        if (!value || value->is_null())
            return 0;
        const auto number = integerOf(*value);
        if (!number)
            refuse(key, "is not a number");
        return *number;
    }

    // For members that no record carries: the value is thrown away, but a wrong kind still refuses
    // the notice.
    void checkOptionalNumber(const char *key) const { optionalInteger(key); }

    std::optional<Micros> time(const char *key) const
    {
        const auto value = text(key);
        return value ? parseIso(*value) : std::nullopt;
    }

    std::optional<QByteArray> sealed() const
    {
        const Json *value = find("sealed");
        if (!value || !value->is_string())
            return std::nullopt;
        const std::string &encoded = value->get_ref<const std::string &>();
        // fromRawData wraps the string without copying, which is fine as the payload outlives the
        // call. The standard alphabet with abort on errors rejects "-" and "_" from the URL
        // variant instead of skipping them.
        auto decoded = QByteArray::fromBase64Encoding(
            QByteArray::fromRawData(encoded.data(), qsizetype(encoded.size())),
            QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
            refuse("sealed", "is not base64");
        return std::move(decoded.decoded);
    }

    // Only a JSON true counts; "true" in quotes or 1 gives false without an error.
    bool isTrue(const char *key) const
    {
        const Json *value = find(key);
        return value && value->is_boolean() && value->get<bool>();
    }

    // Not the opposite of isTrue: both give false when the member is missing or not a boolean.
    bool isFalse(const char *key) const
    {
        const Json *value = find(key);
        return value && value->is_boolean() && !value->get<bool>();
    }

private:
    const Json *find(const char *key) const
    {
        const auto it = m_payload.find(key);
        return it == m_payload.end() ? nullptr : &*it;
    }

    static std::optional<qint64> integerOf(const Json &value)
    {
        // Must come before the signed test, because is_number_integer() also holds for unsigned
        // values. Without the range check 9223372036854775808 would turn negative.
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
                return std::nullopt;
            return qint64(number);
        }
        if (value.is_number_integer())
            return value.get<qint64>();
        if (value.is_number_float()) {
            // 2^63 is exact as a double; anything at or beyond it does not fit.
            const double number = std::trunc(value.get<double>());
            constexpr double kLimit = 9223372036854775808.0;
            // Truncation goes toward zero, so 9.8 gives 9 and -9.8 gives -9. The limits are
            // asymmetric since -2^63 fits and 2^63 does not. Written as a negated range, the test
            // also catches NaN, for which both comparisons are false.
            if (!(number >= -kLimit && number < kLimit))
                return std::nullopt;
            return qint64(number);
        }
        return std::nullopt;
    }

    // Gives a text such as: realtime message:new: "seq" is not a number.
    [[noreturn]] void refuse(const char *key, const char *what) const
    {
        throw FormatException(QStringLiteral("realtime %1: \"%2\" %3")
                                  .arg(QLatin1String(m_event.data(), qsizetype(m_event.size())),
                                       QLatin1String(key), QLatin1String(what)));
    }

    std::string_view m_event;
    const Json &m_payload;
};

std::optional<RealtimeRecord> messageArrived(const Members &m)
{
    auto groupId = m.text("groupId");
    if (!groupId)
        return std::nullopt;
    return MessageArrived{{std::move(*groupId)}, m.isTrue("silent"), m.optionalInteger("seq")};
}

std::optional<RealtimeRecord> messageDeleted(const Members &m)
{
    auto groupId = m.text("groupId");
    if (!groupId)
        return std::nullopt;
    return MessageDeleted{{std::move(*groupId)}, m.optionalInteger("seq")};
}

// The epoch is checked but not passed on, as the record holds only the group id.
std::optional<RealtimeRecord> groupCommitted(const Members &m)
{
    auto groupId = m.text("groupId");
    if (!groupId)
        return std::nullopt;
    m.checkOptionalNumber("epoch");
    return GroupCommitted{{std::move(*groupId)}};
}

// For notices that consist of a group id alone; the template argument picks the record type.
template<typename Record>
std::optional<RealtimeRecord> groupOnly(const Members &m)
{
    auto groupId = m.text("groupId");
    if (!groupId)
        return std::nullopt;
    return Record{{std::move(*groupId)}};
}

std::optional<RealtimeRecord> placeLive(const Members &m)
{
    auto groupId = m.text("groupId");
    auto senderDeviceId = m.text("senderDeviceId");
    // Both ids are checked before anything that can throw, so a notice without a sender is dropped
    // even if its epoch is mistyped.
    if (!groupId || !senderDeviceId)
        return std::nullopt;
    const qint64 epoch = m.optionalInteger("epoch");
    auto sealed = m.sealed();
    const auto sentAt = m.time("sentAt");
    const auto until = m.time("until");
    // By now a mistyped epoch or bad base64 has thrown, and so takes precedence over a missing or
    // unreadable time.
    if (!sealed || !sentAt || !until)
        return std::nullopt;
    return PlaceLive{{std::move(*groupId)},
                     std::move(*senderDeviceId),
                     epoch,
                     std::move(*sealed),
                     *sentAt,
                     *until};
}

std::optional<RealtimeRecord> placeGone(const Members &m)
{
    auto groupId = m.text("groupId");
    auto senderDeviceId = m.text("senderDeviceId");
    if (!groupId || !senderDeviceId)
        return std::nullopt;
    return PlaceGone{{std::move(*groupId)}, std::move(*senderDeviceId)};
}

std::optional<RealtimeRecord> receiptRead(const Members &m)
{
    auto groupId = m.text("groupId");
    auto deviceId = m.text("deviceId");
    if (!groupId || !deviceId)
        return std::nullopt;
    const qint64 epoch = m.optionalInteger("epoch");
    // A missing mode compares unequal, so it means false, as does any text other than "account".
    const bool accountMode = m.text("mode") == QStringLiteral("account");
    auto sealed = m.sealed();
    const auto sentAt = m.time("sentAt");
    if (!sealed || !sentAt)
        return std::nullopt;
    // Reached only when the required members are present; an incomplete notice is dropped whatever
    // its revision holds.
    m.checkOptionalNumber("revision");
    return ReceiptRead{{std::move(*groupId)}, std::move(*deviceId), epoch,
                       accountMode,           std::move(*sealed),   *sentAt};
}

std::optional<RealtimeRecord> receiptSettingsChanged(const Members &m)
{
    // Never drops: an empty object gives enabled with version 0, and only a JSON false disables.
    return ReceiptSettingsChanged{{}, !m.isFalse("enabled"), m.optionalInteger("version")};
}

std::optional<RealtimeRecord> layoutChanged(const Members &m)
{
    // Here the version is required, so "7" in quotes drops the notice, whereas the receipt
    // settings refuse the same value.
    const auto version = m.requiredInteger("version");
    if (!version)
        return std::nullopt;
    return LayoutChanged{{}, *version};
}

using Reader = std::optional<RealtimeRecord> (*)(const Members &);

// Exact, case-sensitive match. A new notice needs an entry here as well as a record in the
// variant.
Reader readerFor(std::string_view name)
{
    struct Entry
    {
        std::string_view name;
        Reader reader;
    };
    static constexpr Entry kReaders[] = {
        {"message:new", &messageArrived},
        {"message:deleted", &messageDeleted},
        {"group:commit", &groupCommitted},
        {"group:invite", &groupOnly<GroupInvited>},
        {"group:removed", &groupOnly<GroupRemoved>},
        {"group:updated", &groupOnly<GroupUpdated>},
        {"place:live", &placeLive},
        {"place:gone", &placeGone},
        {"receipt:read", &receiptRead},
        {"receipts:settings", &receiptSettingsChanged},
        {"layout:changed", &layoutChanged},
    };
    for (const Entry &entry : kReaders) {
        if (entry.name == name)
            return entry.reader;
    }
    return nullptr;
}

} // namespace

std::optional<RealtimeRecord> decodeRealtimeEvent(std::string_view name,
                                                  const nlohmann::json &payload)
{
    const Reader reader = readerFor(name);
    // The object check comes first because the accessors look members up by key; an array or a
    // bare string is dropped, even under a known name.
    if (!reader || !payload.is_object())
        return std::nullopt;
    return reader(Members(name, payload));
}

} // namespace kiveta
