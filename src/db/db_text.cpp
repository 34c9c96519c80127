/*
 * Bounds message texts by bytes while keeping whole UTF-8 characters.
 */
#include "db/db_text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

std::string cutUtf8(std::string text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[end] is the first byte dropped; while it is a continuation byte the cut moves back.
    // "a中" cut to 2 bytes goes from 2 to 1 and leaves "a".
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

std::string formatUtf8Bounded(std::size_t maxBytes, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so the real pass needs its own.
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (needed > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<std::size_t>(needed));
    }
    va_end(args);
    return cutUtf8(std::move(text), maxBytes);
}
