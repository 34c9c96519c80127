#include "platform/os/uuid.h"

#include <cstring>

#include <uuid/uuid.h>

namespace platform::os {

bool newUuid(Uuid& out) noexcept {
    uuid_t raw;
    uuid_generate_random(raw);
    std::memcpy(out.data(), raw, out.size());
    // uuid_generate_random has no failure result; an all-zero value would mean no randomness at all.
    for (auto b : out)
        if (b != 0) return true;
    return false;
}

}  // namespace platform::os
