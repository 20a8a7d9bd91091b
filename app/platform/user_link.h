#pragma once
// Links that name a person: "kiveta://user/<user id>", the id in the 8-4-4-4-12 form of
// hexadecimal digits in either case.

#include <QString>

#include <optional>

namespace kiveta {

// The user id as written in the link, or none for a link of any other form.
std::optional<QString> parseUserLink(const QString &link);

} // namespace kiveta
