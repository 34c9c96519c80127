#include "core/number_format.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {
constexpr std::size_t kPriceTextBytes = 23;  // 22 characters and the terminator
}

char* formatPriceByTick(double price, double tick, char* out) {
    if (!std::isfinite(price) || std::fabs(price) >= 1e15 || price == DBL_MAX) {
        out[0] = '\0';
        return out;
    }
    long long d = 0;
    // The digit count follows the integer part of 1 / tick; a missing or broken tick shows no decimals.
    if (std::isfinite(tick) && tick > 0 && tick < 1) {
        const double inverse = 1.0 / tick;
        d = inverse < 1e18 ? static_cast<long long>(inverse) : 0;
    }
    int decimals = 0;
    if (d != 1) {
        while (d != 0) {
            d /= 10;
            ++decimals;
            if (d == 1) break;
        }
    }
    if (decimals > 5) decimals = 0;
    std::snprintf(out, kPriceTextBytes, "%.*f", decimals, price);
    return out;
}

double signOf(double value) {
    if (std::isnan(value)) return std::numeric_limits<double>::quiet_NaN();
    if (value > 0) return 1.0;
    if (value < 0) return -1.0;
    return 0.0;
}
