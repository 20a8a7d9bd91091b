// An incoming message processed by a member of a small group, as a commit, a proposal and an
// application message. Every refusal is one of the library's errors and leaves the member's
// state exactly as it was. KIVETA_FUZZ_CORPUS_OUT=<dir> writes valid sample messages there.
#include "codec.h"
#include "errors.h"
#include "fuzz_group.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace kiveta::mls;

std::unique_ptr<fuzzing::FuzzGroup> gGroup;

template<class Fn>
void expectUnchangedOnError(Group &group, Fn &&fn)
{
    const auto before = serialize(group.state());
    try {
        fn(group);
    } catch (const MlsError &) {
        if (serialize(group.state()) != before)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzing::useDeterministicRandomness();
    gGroup = std::make_unique<fuzzing::FuzzGroup>(fuzzing::makeFuzzGroup());
    if (const char *dir = std::getenv("KIVETA_FUZZ_CORPUS_OUT")) {
        for (std::size_t i = 0; i < gGroup->samples.size(); ++i) {
            std::ofstream out(std::string(dir) + "/sample_" + std::to_string(i), std::ios::binary);
            out.write(reinterpret_cast<const char *>(gGroup->samples[i].data()),
                      static_cast<std::streamsize>(gGroup->samples[i].size()));
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    MlsMessage message;
    try {
        message = deserialize<MlsMessage>(Bytes(data, data + size));
    } catch (const DecodeError &) {
        return 0;
    }
    auto group = gGroup->alice;
    expectUnchangedOnError(group, [&](Group &g) { g = g.applyCommit(message); });
    group = gGroup->alice;
    expectUnchangedOnError(group, [&](Group &g) { g.cacheProposal(message); });
    group = gGroup->alice;
    expectUnchangedOnError(group, [&](Group &g) { g.decrypt(message, toBytes("hold")); });
    return 0;
}
