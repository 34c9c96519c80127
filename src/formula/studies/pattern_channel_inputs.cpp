#include "formula/studies/pattern_channel_inputs.h"

#include "formula/indicators/series_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tillerbay {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kAverageScale = 8.71875;

OwnedSeries like(const ZRXYDataSeries& s, const char* name, double fill) {
    return std::make_unique<ZRXYDataSeries>(name, s.period, s.count(), s.times, fill);
}

OwnedSeries copyOf(const ZRXYDataSeries& s) { return OwnedSeries(s.clone()); }

// The true range from the first valid close s: high - low at s (or NaN, the continued variant), the
// largest of the three ranges after it.
OwnedSeries trueRangeFrom(const ZRXYDataSeries& high, const ZRXYDataSeries& low, const ZRXYDataSeries& close,
                          bool continued) {
    auto out = like(close, "truerange", kNaN);
    const int32_t s = zrformula::firstValid(close);
    for (int32_t i = s; i < close.count(); ++i) {
        const double range = high.values[i] - low.values[i];
        if (i == s) {
            out->values[i] = continued ? kNaN : range;
            continue;
        }
        const double pc = close.values[i - 1];
        out->values[i] = std::max({range, std::fabs(high.values[i] - pc), std::fabs(low.values[i] - pc)});
    }
    return out;
}

void buildVolatility(PatternChannelInputs& in, const PatternChannelParams& params, const ZRXYDataSeries& high,
                     const ZRXYDataSeries& low, const ZRXYDataSeries& close) {
    const OwnedSeries full = trueRangeFrom(high, low, close, false);
    in.volatility = like(close, "RMA", kNaN);
    const double a = 1.0 / (params.volatilityLength + 1);
    const int32_t t = zrformula::firstValid(*full);
    for (int32_t i = t; i < close.count(); ++i) {
        const double previous = i == t ? 0.0 : in.volatility->values[i - 1];
        in.volatility->values[i] = a * full->values[i] + (1 - a) * previous;
    }
    const OwnedSeries continued = trueRangeFrom(high, low, close, true);
    in.scaledAverage = like(close, "cema", 0.0);
    const int32_t s = zrformula::firstValid(close);
    double* c = in.scaledAverage->values;
    for (int32_t i = s; i < close.count(); ++i) {
        const double k = i - s;
        const double w = 2.0 / (k + 2);
        const double previous = i > s + 1 ? c[i - 1] : 0.0;
        c[i] = w * continued->values[i] + (1 - w) * previous;
    }
    for (int32_t i = 0; i < close.count(); ++i) c[i] /= kAverageScale;
}

void buildPivots(PatternChannelInputs& in, int32_t p) {
    PivotTracking& t = in.pivots;
    t.length = p;
    t.highFlag = zrformula::notna(*zrformula::pivotHigh(*in.upperSource, p, p));
    t.lowFlag = zrformula::notna(*zrformula::pivotLow(*in.lowerSource, p, p));
    t.highPrice = like(*in.upperSource, "high_price", kNaN);
    t.lowPrice = like(*in.lowerSource, "low_price", kNaN);
    t.highIndex = like(*in.upperSource, "high_index", kNaN);
    t.lowIndex = like(*in.lowerSource, "low_index", kNaN);
    const int32_t n = in.upperSource->count();
    for (int32_t i = std::max(p, 1); i < n; ++i) {
        const bool high = t.highFlag->values[i] == 1.0, low = t.lowFlag->values[i] == 1.0;
        t.highPrice->values[i] = high ? in.upperSource->values[i - p] : t.highPrice->values[i - 1];
        t.highIndex->values[i] = high ? i - p : t.highIndex->values[i - 1];
        t.lowPrice->values[i] = low ? in.lowerSource->values[i - p] : t.lowPrice->values[i - 1];
        t.lowIndex->values[i] = low ? i - p : t.lowIndex->values[i - 1];
    }
    t.barsSinceHigh = zrformula::barsSincePositive(*t.highFlag);
    t.barsSinceLow = zrformula::barsSincePositive(*t.lowFlag);
}

void buildSlopes(PatternChannelInputs& in) {
    const PivotTracking& t = in.pivots;
    in.up = like(*in.lowerSource, "up", 0.0);
    in.down = like(*in.upperSource, "down", 0.0);
    const double* c = in.scaledAverage->values;
    for (int32_t i = 0; i < in.up->count(); ++i) {
        in.up->values[i] = (in.smoothedLower->values[i] - c[i] - t.lowPrice->values[i]) / (t.length + t.barsSinceLow->values[i]);
        in.down->values[i] =
            (in.smoothedUpper->values[i] + c[i] - t.highPrice->values[i]) / (t.length + t.barsSinceHigh->values[i]);
    }
}

void buildCandles(CandleAnatomy& a, const ZRXYDataSeries& open, const ZRXYDataSeries& high, const ZRXYDataSeries& low,
                  const ZRXYDataSeries& close) {
    struct Named {
        OwnedSeries* series;
        const char* name;
    } const all[] = {{&a.polarity, "polarity"},
                     {&a.bodyTop, "body_top"},
                     {&a.bodyBottom, "body_bottom"},
                     {&a.bodyRange, "body_range"},
                     {&a.topWick, "top_wick"},
                     {&a.bottomWick, "bottom_wick"},
                     {&a.averageBody, "average_body"},
                     {&a.averageTopWick, "average_top_wick"},
                     {&a.averageBottomWick, "average_bottom_wick"},
                     {&a.hasBody, "has_body"},
                     {&a.hasTopWick, "has_top_wick"},
                     {&a.hasBottomWick, "has_bottom_wick"},
                     {&a.aboveAverageBody, "above_average_body"},
                     {&a.aboveAverageTopWick, "above_average_top_wick"},
                     {&a.aboveAverageBottomWick, "above_average_bottom_wick"}};
    for (const Named& s : all) *s.series = like(close, s.name, kNaN);
    const auto flag = [](bool b) { return b ? 1.0 : 0.0; };
    for (int32_t i = zrformula::firstValid(close); i < close.count(); ++i) {
        const double o = open.values[i], c = close.values[i];
        a.polarity->values[i] = flag(c > o);
        a.bodyTop->values[i] = std::max(c, o);
        a.bodyBottom->values[i] = std::min(c, o);
        a.bodyRange->values[i] = a.bodyTop->values[i] - a.bodyBottom->values[i];
        a.topWick->values[i] = high.values[i] - a.bodyTop->values[i];
        a.bottomWick->values[i] = a.bodyBottom->values[i] - low.values[i];
        a.averageBody->values[i] = zrformula::emaStep(*a.averageBody, *a.bodyRange, 14, i);
        a.averageTopWick->values[i] = zrformula::emaStep(*a.averageTopWick, *a.topWick, 14, i);
        a.averageBottomWick->values[i] = zrformula::emaStep(*a.averageBottomWick, *a.bottomWick, 14, i);
        a.hasBody->values[i] = flag(a.bodyRange->values[i] != 0);
        a.hasTopWick->values[i] = flag(a.topWick->values[i] != 0);
        a.hasBottomWick->values[i] = flag(a.bottomWick->values[i] != 0);
        a.aboveAverageBody->values[i] = flag(a.bodyRange->values[i] > a.averageBody->values[i]);
        a.aboveAverageTopWick->values[i] = flag(a.topWick->values[i] > a.averageTopWick->values[i]);
        a.aboveAverageBottomWick->values[i] = flag(a.bottomWick->values[i] > a.averageBottomWick->values[i]);
    }
}

}  // namespace

std::unique_ptr<PatternChannelInputs> buildPatternChannelInputs(const PatternChannelParams& params,
                                                                const ZRXYDataSeries& open, const ZRXYDataSeries& high,
                                                                const ZRXYDataSeries& low, const ZRXYDataSeries& close) {
    auto in = std::make_unique<PatternChannelInputs>();
    if (params.sourceName == "wick") {
        in->upperSource = copyOf(high);
        in->lowerSource = copyOf(low);
    } else {
        in->upperSource = zrformula::maxWith(open, close);
        in->lowerSource = zrformula::minWith(open, close);
    }
    buildVolatility(*in, params, high, low, close);
    in->smoothedUpper = zrformula::sma(*in->upperSource, params.smoothingLength);
    in->smoothedLower = zrformula::sma(*in->lowerSource, params.smoothingLength);
    buildPivots(*in, params.pivotLength);
    buildSlopes(*in);
    buildCandles(in->candles, open, high, low, close);
    return in;
}

}  // namespace tillerbay
