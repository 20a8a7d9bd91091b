#pragma once
// Whether a new password is strong enough: long enough, not one chunk repeated, not a run of
// neighbouring keys, not a common password with digits or signs tacked on.

#include "app/ui/entry/input_validation.h"

namespace kiveta {

inline constexpr int kMinPasswordLength = 12;

// The first weakness found, or none for an accepted password.
FieldMessage passwordWeakness(const QString &text);

// The helpers see the lower-cased text.
bool isRepeatedChunk(const QString &text);
bool isKeyboardRun(const QString &text);
bool isCommonPassword(const QString &text);

} // namespace kiveta
