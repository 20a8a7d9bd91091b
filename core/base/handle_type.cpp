/*
 * Turns a handle kind into fixed text, with "handle" for a value outside the three named kinds.
 */
#include "base/handle_type.h"

namespace kiveta::core {

const char *handleTypeName(HandleType type)
{
    switch (type) {
    case HandleType::MlsClient:
        return "MlsClient";
    case HandleType::Outbox:
        return "Outbox";
    case HandleType::MessageLog:
        return "MessageLog";
    }
    return "handle";
}

} // namespace kiveta::core
