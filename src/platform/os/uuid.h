#pragma once
// Fresh random identifiers (RFC 4122 version 4).

#include <array>
#include <cstdint>

namespace platform::os {

using Uuid = std::array<std::uint8_t, 16>;

// A new random UUID; false when the system gives none (the array is zeroed then).
bool newUuid(Uuid& out) noexcept;

}  // namespace platform::os
