// Calendar fields of each bar's exchange wall clock (key plus the series' zone offset, read as UTC
// calendar time), the bar position and the candle tests; and the last-bar flag.

#include "formula/builtins/family_handlers.h"

#include <algorithm>
#include <limits>

namespace zrformula {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct CivilTime {
    int64_t year, month, day, hour, minute, weekday;  // weekday: Sunday = 0
};

// Rounds toward negative infinity where plain division rounds toward zero: -1 by 86400 gives -1,
// not 0. Times before 1970 thus keep a time of day from 0 to 86399.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

CivilTime civilOf(int64_t seconds) {
    const int64_t days = floorDiv(seconds, 86400);
    const int64_t rest = seconds - days * 86400;
    CivilTime t{};
    t.hour = rest / 3600;
    t.minute = rest % 3600 / 60;
    // days % 7 lies between -6 and 6, so adding 11 keeps the sum positive; day 0 gives 11 % 7 = 4,
    // a Thursday.
    t.weekday = ((days % 7) + 11) % 7;  // 1970-01-01 was a Thursday
    // Days are recounted from 1 March of year 0 and split into 400-year eras of 146097 days. Years
    // starting in March put the leap day last, so month lengths follow one formula. Day 0 gives
    // era 4, doe 135080, yoe 369, doy 306 and mp 10, which is 1 January 1970.
    const int64_t z = days + 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    t.day = doy - (153 * mp + 2) / 5 + 1;
    t.month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year.
    t.year = yoe + era * 400 + (t.month <= 2);
    return t;
}

// The inverse of the date part of civilOf: 1970, 1, 1 gives 0. Nothing is range-checked; a day
// past the month's end counts on, so 32 January equals 1 February.
int64_t daysOfCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Monday = 0 .. Sunday = 6 by the calendar formula, with the Julian rule before 1752-09-03.
int64_t mondayWeekday(const CivilTime& t) {
    int64_t y = t.year, m = t.month;
    const int64_t d = t.day;
    const bool gregorian = y > 1752 || (y == 1752 && (m > 9 || (m == 9 && d >= 3)));
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end. For 2024-01-01 this gives base 2563 and v 2548, a multiple of 7, so Monday.
    if (m <= 2) {
        m += 12;
        y -= 1;
    }
    const int64_t base = d + 2 * m + 3 * (m + 1) / 5 + y + y / 4;
    const int64_t v = gregorian ? base - y / 100 + y / 400 : base + 5;
    return ((v % 7) + 7) % 7;
}

double fieldOf(int32_t subCode, int32_t key, int32_t offset) {
    // Widened before the addition, so that a key near the 32-bit limit cannot overflow.
    const CivilTime t = civilOf(static_cast<int64_t>(key) + offset);
    switch (subCode) {
    case 0: return static_cast<double>(t.day);
    case 1: return static_cast<double>(t.hour);
    case 2: return static_cast<double>(t.minute);
    case 3: return static_cast<double>(t.month);
    case 4: return static_cast<double>(t.year);
    case 5: return static_cast<double>(t.weekday);
    case 6: return static_cast<double>(mondayWeekday(t));
    // The day number comes from the key itself, without the zone offset the other fields include.
    case 7: return static_cast<double>(floorDiv(key, 86400));
    case 13: return static_cast<double>(t.year * 10000 + t.month * 100 + t.day);
    default: return kNaN;
    }
}

}  // namespace

SeriesPtr timeFunction(const FormulaRunContext& context, ZRFormulaNode& node, int32_t subCode, const Series* x) {
    const tillerbay::ZROHLCDataSerial* bars = context.bars;
    if (!bars) return nullptr;
    // These codes take their first valid bar from x, but only 14 also reads its values.
    const bool readsX = subCode >= 12 && subCode <= 14;
    if (readsX && !x) return nullptr;
    const int32_t n = bars->count();
    const int32_t f = std::min(readsX ? x->firstValidIndex() : bars->firstValidIndex(), n);
    const HandlerRun run = beginRun(context, node, "PWN", bars->period, n, bars->times, f, INT32_MIN);
    if (run.from < 0) return nullptr;
    const int32_t from = std::max(run.from, f);
    double* out = node.result->values;
    const int32_t offset = bars->timeZoneOffset;
    for (int32_t i = from; i < n; ++i) {
        double v;
        switch (subCode) {
        case 8: v = i + 1; break;
        // The candle tests give 0 at the first valid bar, whatever its prices.
        case 9: v = i > f && bars->closes[i] > bars->opens[i] ? 1.0 : 0.0; break;
        case 10: v = i > f && bars->opens[i] > bars->closes[i] ? 1.0 : 0.0; break;
        case 11: v = i > f && bars->closes[i] == bars->opens[i] ? 1.0 : 0.0; break;
        case 12: v = i > f ? i - f + 1 : kNaN; break;
        case 14: {
            // The date is a number such as 20240305, split below into 2024, 3 and 5. Bars beyond
            // the end of x use 0.
            const int32_t date = i < x->count() ? truncatedAt(*x, i) : 0;
            const int64_t days = daysOfCivil(date / 10000, date / 100 % 100, date % 100);
            // Local midnight is turned back into a key by removing the offset fieldOf adds:
            // 19700102 with offset 28800 gives 86400 - 28800 = 57600.
            v = static_cast<double>(days * 86400 - offset);
            break;
        }
        default: v = fieldOf(subCode, bars->times[i], offset); break;
        }
        out[i] = v;
    }
    // BARPOS counts every bar, also those before the first valid one.
    if (subCode == 8)
        for (int32_t i = run.incremental ? run.from : 0; i < from; ++i) out[i] = i + 1;
    finishRun(node, n, f, bars->times);
    return node.result;
}

SeriesPtr lastBarFlag(const FormulaRunContext& context, ZRFormulaNode& node) {
    const tillerbay::ZROHLCDataSerial* bars = context.bars;
    if (!bars) return nullptr;
    const int32_t n = bars->count();
    if (n <= 0) return nullptr;
    const int32_t r = node.recordedCount;
    FormulaRunContext local = context;
    // The bar that was last in the previous run still holds 1, so the start goes back to it.
    // Growing from 100 to 101 bars starts at 99, clears it and sets bar 100. Without a result, or
    // with fewer bars than recorded, a full run is asked for.
    local.start = node.result && r >= 0 && r <= n ? std::max(0, r - 1) : -1;
    const HandlerRun run = beginRun(local, node, "ISLASTBAR", bars->period, n, bars->times, 0, INT32_MIN);
    if (run.from < 0) return nullptr;
    std::fill(node.result->values + run.from, node.result->values + n, 0.0);
    // Must follow the fill, which has just cleared this bar too.
    node.result->values[n - 1] = 1.0;
    node.changedFrom = run.from;
    finishRun(node, n, 0, bars->times);
    return node.result;
}

}  // namespace zrformula
