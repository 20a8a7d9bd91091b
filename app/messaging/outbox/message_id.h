#pragma once
// Ids of outbox entries and topic snapshot sets.

#include <QString>

namespace kiveta {

// 32 lower-case hexadecimal characters from the system's secure random source.
QString randomMessageId();

} // namespace kiveta
