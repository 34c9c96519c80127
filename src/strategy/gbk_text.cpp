/*
 * Steps through GBK text one whole character at a time; copyGbkText takes its cut from gbkPrefix,
 * so both end on the same boundary.
 */
#include "strategy/gbk_text.h"

#include <cstring>

std::string_view gbkPrefix(std::string_view text, std::size_t limit) noexcept {
    std::size_t end = 0;
    while (end < text.size()) {
        const auto byte = static_cast<unsigned char>(text[end]);
        const std::size_t width = byte >= 0x81 && byte <= 0xFE ? 2 : 1;
        // At limit 3, two double-byte characters keep 2 bytes; a lead byte without its second byte
        // is dropped.
        if (end + width > limit || end + width > text.size()) break;
        end += width;
    }
    return text.substr(0, end);
}

void copyGbkText(char* out, std::size_t capacity, std::string_view text) noexcept {
    if (capacity == 0) return;
    const std::string_view kept = gbkPrefix(text, capacity - 1);
    std::memcpy(out, kept.data(), kept.size());
    out[kept.size()] = '\0';
}
