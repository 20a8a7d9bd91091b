// Error types of the MLS layer. Each failure the application acts on carries its Refusal; the
// texts name the same reason for logs and people.
#pragma once

#include <stdexcept>
#include <string>

namespace kiveta::mls {

// Why an operation was refused, where a caller tells one reason from another.
enum class Refusal {
    Unclassified,
    GroupNotFound,
    MalformedMessage,
    NotApplicationMessage,
    NoPastEpochData,
    WrongEpoch,
    TooDistantInThePast,
    TooDistantInTheFuture,
    GenerationOutOfBound,
    SecretReuse,
    AeadFailure,
    InvalidSignature,
    UnknownMember,
    WrongGroupId,
    NoMatchingKeyPackage,
    WelcomeAlreadyUsed,
    SignatureKeyDiffers,
};

class MlsError : public std::runtime_error
{
public:
    explicit MlsError(const std::string &what)
        : MlsError(Refusal::Unclassified, what)
    {}
    MlsError(Refusal refusal, const std::string &what)
        : std::runtime_error(what)
        , m_refusal(refusal)
    {}
    Refusal refusal() const { return m_refusal; }

private:
    Refusal m_refusal;
};

// Bytes that do not decode as the expected structure (bad length, unknown enum value,
// trailing data). Always says "malformed message".
class DecodeError : public MlsError
{
public:
    explicit DecodeError(const std::string &what)
        : MlsError(Refusal::MalformedMessage, "malformed message: " + what)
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
