/*
 * Formats a series key as local date text through the C library.
 */
#include "chart/engine/series/series_text.h"

#include <ctime>
#include <mutex>

namespace tillerbay {

std::string localSeriesTime(std::int32_t key, bool dateOnly) {
    static std::mutex zoneLock;  // std::localtime shares one buffer
    const std::time_t t = key;
    char text[32] = {};
    std::lock_guard<std::mutex> guard(zoneLock);
    if (const std::tm* tm = std::localtime(&t)) {
        std::strftime(text, sizeof(text), dateOnly ? "%Y-%m-%d" : "%Y-%m-%d %H:%M:%S", tm);
    }
    // When localtime gives null, text is still all zeros and the result is an empty string.
    return text;
}

}  // namespace tillerbay
