#pragma once
// Where the backend lives: the built-in base URL, or KIVETA_API_BASE for development and tests.

#include <QUrl>

namespace kiveta {

inline constexpr char kDefaultApiBase[] = "https://kiveta.online/api";

// Plain http is taken only for loopback hosts; an unusable override falls back to the built-in
// URL, so a mistyped variable can never send the bearer token somewhere unencrypted.
QUrl apiBaseUrl();
QUrl apiBaseUrlFrom(const QString &override);
bool isLoopbackHost(const QString &host);

} // namespace kiveta
