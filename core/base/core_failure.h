// The failures a native function reports: a CoreError text with its reason, or a member of an
// error enumeration. Texts are fixed descriptions and never hold key or record bytes.
#pragma once

#include "kiveta_core_interface.h"
#include "wire/wire_codec.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kiveta::core {

namespace iface = kiveta::core_interface;

// A CoreError: the text for logs and people, with the reason callers act on.
class CoreFailure : public std::runtime_error
{
public:
    // The reason may be left out: the file cipher, for one, throws with a text alone, and its
    // failures carry Unclassified.
    explicit CoreFailure(const std::string &message,
                         iface::CoreErrorReason reason = iface::CoreErrorReason::Unclassified)
        : std::runtime_error(message)
        , m_reason(reason)
    {}
    iface::CoreErrorReason reason() const { return m_reason; }

private:
    iface::CoreErrorReason m_reason;
};

// A sibling of CoreFailure, so a handler for one does not catch the other. Both are
// runtime_errors, so a handler for that base has to come after the handlers for these two.
class EnumFailure : public std::runtime_error
{
public:
    // The text is the same for every member; only kind and index tell failures apart. Both are
    // needed, since two enumerations can each have a member with the same index.
    EnumFailure(iface::ErrorKind kind, std::int32_t index)
        : std::runtime_error("error enumeration member")
        , m_kind(kind)
        , m_index(index)
    {}
    template<typename E>
    static EnumFailure of(iface::ErrorKind kind, E member)
    {
        // The index is the member's underlying value, so renumbering an enumeration changes what
        // is reported.
        return EnumFailure(kind, static_cast<std::int32_t>(member));
    }
    iface::ErrorKind kind() const { return m_kind; }
    std::int32_t index() const { return m_index; }

private:
    iface::ErrorKind m_kind;
    std::int32_t m_index;
};

// These overloads pick the kind from the member's type, so a caller cannot pair a member with the
// wrong kind. A further error enumeration needs its own overload and a WireEnumeration
// specialisation below.
inline EnumFailure failure(iface::ArchiveError member)
{
    return EnumFailure::of(iface::ErrorKind::ArchiveError, member);
}
inline EnumFailure failure(iface::IdentityError member)
{
    return EnumFailure::of(iface::ErrorKind::IdentityError, member);
}
inline EnumFailure failure(iface::LocalRecordError member)
{
    return EnumFailure::of(iface::ErrorKind::LocalRecordError, member);
}
inline EnumFailure failure(iface::PasswordKeyError member)
{
    return EnumFailure::of(iface::ErrorKind::PasswordKeyError, member);
}

} // namespace kiveta::core

namespace kiveta::core {

// Specialisations have to stand in the primary template's namespace and be declared before a use
// that would instantiate it. The counts come from the interface's constants, so no number is
// repeated here.
template<>
struct WireEnumeration<iface::CoreErrorReason>
{
    static constexpr bool kIsEnumeration = true;
    static constexpr std::int32_t kCount = iface::kCoreErrorReasonCount;
};
template<>
struct WireEnumeration<iface::ArchiveError>
{
    static constexpr bool kIsEnumeration = true;
    static constexpr std::int32_t kCount = iface::kArchiveErrorCount;
};
template<>
struct WireEnumeration<iface::IdentityError>
{
    static constexpr bool kIsEnumeration = true;
    static constexpr std::int32_t kCount = iface::kIdentityErrorCount;
};
template<>
struct WireEnumeration<iface::LocalRecordError>
{
    static constexpr bool kIsEnumeration = true;
    static constexpr std::int32_t kCount = iface::kLocalRecordErrorCount;
};
template<>
struct WireEnumeration<iface::PasswordKeyError>
{
    static constexpr bool kIsEnumeration = true;
    static constexpr std::int32_t kCount = iface::kPasswordKeyErrorCount;
};

} // namespace kiveta::core
