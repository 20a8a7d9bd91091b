// A key package from the network: decoding and verification fail only with the library's own
// errors, and a package that verifies encodes back to the same bytes.
#include "codec.h"
#include "errors.h"
#include "key_package.h"
#include "messages.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kiveta::mls;
    const Bytes input(data, data + size);
    try {
        const auto message = deserialize<MlsMessage>(input);
        const auto *kp = std::get_if<KeyPackage>(&message.body);
        if (!kp)
            return 0;
        const auto verified = verifyKeyPackage(*kp, 1767225600);
        if (serialize(MlsMessage{ProtocolVersion::Mls10, verified.keyPackage()}) != input)
            std::abort();
    } catch (const MlsError &) {
    }
    return 0;
}
