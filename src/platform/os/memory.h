#pragma once
// The process's own memory figures.

#include <cstdint>

namespace platform::os {

// Bytes of this process's memory resident in RAM now (pages touched and not swapped out); 0 when the
// system does not tell.
std::int64_t residentMemoryBytes() noexcept;
// Bytes resident in RAM with each page shared by several mappings counted once in all (a page mapped
// n times counts 1/n per mapping); 0 when the system does not tell. The measure for memory shared
// copy on write, which the resident figure counts once per mapping that has read it.
std::int64_t proportionalMemoryBytes() noexcept;

}  // namespace platform::os
