#pragma once
// The process's own memory figures.

#include <cstdint>

namespace platform::os {

// Bytes of this process's memory resident in RAM now (pages touched and not swapped out); 0 when the
// system does not tell.
std::int64_t residentMemoryBytes() noexcept;

}  // namespace platform::os
