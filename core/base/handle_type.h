// The kinds of native objects the host reaches through handles; each object type names its
// kind, so the registry can refuse an address of another kind.
#pragma once

namespace kiveta::core {

enum class HandleType { MlsClient, Outbox, MessageLog };

const char *handleTypeName(HandleType type);

} // namespace kiveta::core
