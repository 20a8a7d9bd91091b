#pragma once
// The fields of a device's identity statement as the server hands them out beside a member or a
// key package: each optional, read into any record that carries them.

#include "app/crypto/json_fields.h"

#include <nlohmann/json.hpp>

namespace kiveta {

template <typename Record>
void readIdentityStatementFields(const nlohmann::json &json, Record &record)
{
    namespace jf = json_fields;
    record.deviceSignatureKey = jf::optionalBytes(json, "deviceSignatureKey");
    record.identityPublicKey = jf::optionalBytes(json, "identityPublicKey");
    record.identitySignature = jf::optionalBytes(json, "identitySignature");
    record.identityGeneration = jf::optionalInteger(json, "identityGeneration");
}

} // namespace kiveta
