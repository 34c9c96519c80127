/*
 * Spells the platform's UUID bytes as text, high nibble first, so byte 0x3f gives "3f"; a null
 * buffer is left alone.
 */
#include "core/guid.h"

#include "platform/os/uuid.h"

void newGuidHex(char* out) {
    if (out == nullptr) return;
    platform::os::Uuid uuid{};
    if (!platform::os::newUuid(uuid)) {
        out[0] = '\0';
        return;
    }
    static const char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        out[i * 2] = kHex[uuid[i] >> 4];
        out[i * 2 + 1] = kHex[uuid[i] & 15];
    }
    out[32] = '\0';
}
