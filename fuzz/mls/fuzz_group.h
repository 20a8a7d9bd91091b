// A small fixed group for the handshake fuzz target: Alice, Bob and Carol, built from a
// deterministic random source so that messages saved in the corpus stay valid between runs.
#pragma once

#include "group.h"

#include <vector>

namespace kiveta::mls::fuzzing {

struct FuzzGroup
{
    Group alice;
    // Valid messages to Alice: Bob's update commit, Carol's removal of Bob, application messages.
    std::vector<Bytes> samples;
};

// Must run before anything else draws random bytes.
void useDeterministicRandomness();
FuzzGroup makeFuzzGroup();

} // namespace kiveta::mls::fuzzing
