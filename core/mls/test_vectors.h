// Loads the MLS working group's conformance vectors and keeps pass/skip counts per file, so a
// case of an unsupported cipher suite is reported as skipped, never as passed.
#pragma once

#include "bytes.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace kiveta::mls::testing {

nlohmann::json loadVectors(const std::string &file);
Bytes hex(const nlohmann::json &value);

// Runs `check` on every case of `file`. Cases of other cipher suites are skipped; `check` may
// return a reason text to skip a case for an unused feature (empty string: the case ran).
void runVectors(const std::string &file,
                const std::function<std::string(const nlohmann::json &)> &check);

} // namespace kiveta::mls::testing
