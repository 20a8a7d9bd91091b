#pragma once
// The key of one local store, loaded from its secure-storage slot (or created when the slot is
// empty, and only then) on first use, and the sealing and opening of that store's records with it.
// A sealed preference value is the base64 text of a sealed JSON record.

#include "app/core/shared_result.h"
#include "app/crypto/secure_key_slot.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace kiveta {

class LocalRecordKey
{
public:
    explicit LocalRecordKey(SecureKeySlot slot);

    // One load per holder: concurrent first uses share it; a failed load is tried again on the
    // next use.
    QCoro::Task<QByteArray> localRecordKey() const;
    // Sealing failures arrive as CoreEnumError<LocalRecordError>.
    QCoro::Task<QByteArray> seal(QByteArray plain) const;
    QCoro::Task<QByteArray> open(QByteArray sealed) const;

    QCoro::Task<QString> sealJson(nlohmann::ordered_json value) const;
    // FormatException for text that is not base64, or a record that is not UTF-8 JSON.
    QCoro::Task<nlohmann::ordered_json> openJson(QString stored) const;

private:
    struct State
    {
        SecureKeySlot slot;
        std::optional<QByteArray> key;
        std::shared_ptr<SharedResult<QByteArray>> loading;
    };
    static QCoro::Task<QByteArray> keyOf(std::shared_ptr<State> state);

    // Shared with the calls in flight, which may outlive the holder.
    std::shared_ptr<State> m_state;
};

} // namespace kiveta
