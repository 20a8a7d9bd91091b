// Any bytes either fail to decode as an MLSMessage with a DecodeError, or decode to a value that
// encodes back to exactly the same bytes.
#include "codec.h"
#include "errors.h"
#include "messages.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kiveta::mls;
    const Bytes input(data, data + size);
    try {
        const auto message = deserialize<MlsMessage>(input);
        if (serialize(message) != input)
            std::abort();
    } catch (const DecodeError &) {
    }
    return 0;
}
