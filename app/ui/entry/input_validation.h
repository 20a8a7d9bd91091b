#pragma once
// The checks of what a person types into the account forms. Each takes the field's text and gives
// the message to show under the field, or none when the text passes. Lengths are counted in
// characters as a person sees them (grapheme clusters), never in UTF-16 units.

#include <QString>

#include <optional>

namespace kiveta {

using FieldMessage = std::optional<QString>;

qsizetype graphemeCount(const QString &text);

FieldMessage validateEmail(const QString &text);
FieldMessage validateLoginPassword(const QString &text);
FieldMessage validateRepeatPassword(const QString &text, const QString &password);
FieldMessage validateDisplayName(const QString &text);
FieldMessage validateUsername(const QString &text);
FieldMessage validateEmailCode(const QString &text);
FieldMessage validateAccountPassword(const QString &text);
FieldMessage validateCurrentPassword(const QString &text);

} // namespace kiveta
