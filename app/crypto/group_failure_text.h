#pragma once
// One line of Russian for a failed group operation, for the fetch and decrypt paths: the native
// core's known refusals by their reason, else the words of the error's own text.

#include <QString>

#include <exception>

namespace kiveta {

QString describeGroupFailure(std::exception_ptr error);

} // namespace kiveta
