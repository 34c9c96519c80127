/*
 * Picks a printf price format from a tick size and trims optional text for a database column.
 */
#include "contract/value_helpers.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace tillerbay {

char* priceFormatForTick(double tick, char* buffer) {
    const char* format;
    // The four-decimal step starts at the single-precision 0.0001, so ticks stored as floats by
    // older records still get four decimals.
    constexpr double kTenThousandth = static_cast<double>(0.0001f);
    // NaN needs its own test, since it fails each comparison below and would otherwise end at five
    // decimals.
    if (std::isnan(tick) || tick <= 0.0) {
        format = "%.2f";
    } else if (tick >= 1.0) {
        format = "%.0f";
    } else if (tick >= 0.1) {
        format = "%.1f";
    } else if (tick >= 0.01) {
        format = "%.2f";
    } else if (tick >= 0.001) {
        format = "%.3f";
    } else if (tick >= kTenThousandth) {
        format = "%.4f";
    } else {
        format = "%.5f";
    }
    // Five bytes are the four format characters and the closing NUL.
    std::memcpy(buffer, format, 5);
    return buffer;
}

std::optional<std::string> sqlTextOrNull(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    constexpr std::string_view kBlank = " \t\r\n";
    std::string_view view(text);
    const size_t first = view.find_first_not_of(kBlank);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    // For "  ab " first is 2 and the last non-blank is at 3, giving length 2.
    view = view.substr(first, view.find_last_not_of(kBlank) - first + 1);
    if (view.size() > 4093) {
        return std::nullopt;
    }
    return std::string(view);
}

} // namespace tillerbay
