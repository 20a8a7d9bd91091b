// Byte types of the core: owned bytes, and views into a buffer that outlives them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kiveta::core {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

} // namespace kiveta::core
