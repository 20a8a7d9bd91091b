// Error types of the MLS layer. The texts carry the reason phrases the application matches on.
#pragma once

#include <stdexcept>
#include <string>

namespace kiveta::mls {

class MlsError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Bytes that do not decode as the expected structure (bad length, unknown enum value,
// trailing data). Always says "malformed message".
class DecodeError : public MlsError
{
public:
    explicit DecodeError(const std::string &what)
        : MlsError("malformed message: " + what)
    {}
};

// A valid message that needs a part of RFC 9420 this application does not use (external
// senders and joins, PSK proposals, ReInit, group context extension changes).
class UnsupportedFeature : public MlsError
{
public:
    explicit UnsupportedFeature(const std::string &what)
        : MlsError("unsupported: " + what)
    {}
};

} // namespace kiveta::mls
