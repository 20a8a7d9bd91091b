// One native call while it runs: decodes its arguments (handles through the registry) and
// collects its result. The strong counts the host handed over with handle arguments are
// released by finish(), also when the call failed.
#pragma once

#include "api/handle_registry.h"
#include "base/core_failure.h"
#include "wire/wire_codec.h"

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace kiveta::core {

// A handle argument of the object type T, which names its HandleType as kHandleType.
template<typename T>
struct Handle
{
    std::shared_ptr<T> object;
    T *operator->() const { return object.get(); }
};

template<typename T>
struct IsHandle : std::false_type
{
};
template<typename T>
struct IsHandle<Handle<T>> : std::true_type
{
};

class Call
{
public:
    explicit Call(ByteView arguments)
        : m_reader(arguments)
    {}
    ~Call() { finish(); }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

    // Decodes every argument in wire order; bytes after the last one are refused.
    template<typename... Ts>
    std::tuple<Ts...> arguments()
    {
        std::tuple<Ts...> values{decodeArgument<Ts>()...};
        m_reader.expectEnd();
        return values;
    }

    template<typename T>
    void reply(const T &value)
    {
        encodeValue(m_result, value);
    }
    WireWriter &result() { return m_result; }
    void finish();

private:
    template<typename T>
    T decodeArgument()
    {
        if constexpr (IsHandle<T>::value) {
            using Object = typename decltype(T::object)::element_type;
            return T{std::static_pointer_cast<Object>(takeHandle(Object::kHandleType))};
        } else {
            return decodeValue<T>(m_reader);
        }
    }
    std::shared_ptr<void> takeHandle(HandleType type);

    WireReader m_reader;
    WireWriter m_result;
    std::vector<std::pair<HandleType, std::uint64_t>> m_taken;
};

} // namespace kiveta::core
