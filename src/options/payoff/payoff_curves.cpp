// The curve side of the payoff model: the sampled x range of each x-axis mode with its round step and
// start, the curves, the extreme and break-even marks, the visible window and the wheel zoom.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/china_time.h"
#include "options/payoff/payoff_model.h"

namespace options {

namespace {

// The generated axes have this many steps; the time axis takes its count from its dates instead.
constexpr int kSamples = 400;
constexpr int kMinimumWindow = 10;  // a visible window spans at least this many steps

// The number printed with the format, trailing zeros and then a trailing point removed.
std::string trimmedNumber(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    std::string t(text);
    // The caller's format must print decimals, since the zeros of a whole number would go too:
    // "100.000000" becomes "100." and then "100", but a bare "100" would become "1".
    while (!t.empty() && t.back() == '0') {
        t.pop_back();
    }
    if (!t.empty() && t.back() == '.') {
        t.pop_back();
    }
    return t;
}

// Widens [i0, i1] to at least kMinimumWindow steps within n points.
void widenWindow(int& i0, int& i1, int n) {
    // The right edge grows first, is cut back to the last point, and only then does the left edge
    // move. With n = 400, [395, 398] becomes [395, 405], [395, 399] and finally [389, 399]. With
    // ten points or fewer the result is the whole curve.
    if (i1 - i0 < kMinimumWindow) {
        i1 = i0 + kMinimumWindow;
    }
    if (i1 >= n) {
        i1 = n - 1;
    }
    if (i1 - i0 < kMinimumWindow) {
        i0 = std::max(0, i1 - kMinimumWindow);
    }
}

}  // namespace

// Lower is rounder: the score is the text length less a bonus for a final digit that suits the
// step's kind. For kind 25, 0.25 with length 4 loses 0.5 for the 5 and 0.75 for the pair "25",
// giving 2.75.
double labelRoundnessScore(std::int32_t kind, double value, double length) {
    const std::string t = trimmedNumber("%f", value);
    double score = length;
    const long last = static_cast<long>(std::floor(length)) - 1;
    const bool hasLast = last >= 0 && last < static_cast<long>(t.size());
    const char c = hasLast ? t[static_cast<std::size_t>(last)] : '\0';
    if (kind == 20) {
        // hasLast has to be tested first, because strchr also finds the terminating '\0' and would
        // return non-null for it.
        if (hasLast && std::strchr("2468", c) != nullptr) {
            score -= 0.5;
        }
    } else if (hasLast && c == '5') {
        score -= 0.5;
    }
    if (kind == 25 && length > 1) {
        const std::string pair = hasLast && last >= 1 ? t.substr(static_cast<std::size_t>(last - 1), 2) : std::string();
        if (std::string("25x75").find(pair) != std::string::npos) {
            score -= 0.75;
        }
    }
    return score;
}

// Picks a round step near the wanted width divided by kSamples, then shifts the start by up to
// five steps to the value that prints shortest. Strikes 90 and 110 give a width of 137.5 - 50 =
// 87.5, a raw step of 0.21875, a step of 0.2 and an axis from 60 to 140.
PayoffSampleAxis niceSampleAxis(std::int32_t mode, double lo, double hi) {
    double centre;
    double raw;
    if (mode == kXTime) {
        centre = hi / 2;
        raw = 1;
    } else {
        centre = (lo + hi) / 2;
        const double span = 2 * (hi - lo);
        if (mode == kXUnderlyingPrice) {
            raw = std::round(10000 * (std::min(1.25 * hi, hi + span) - std::min(0.75 * lo, lo - span))) / 10000 / kSamples;
        } else {
            raw = std::round(10000 * 2 * hi) / 10000 / kSamples;
        }
    }
    // Rounding the logarithm keeps e between about 0.32 and 3.16, so it can be compared with the
    // fixed candidates. A raw step of 0.21875 gives p = 0.1 and e = 2.1875, which is relatively
    // closer to 2 than to 2.5.
    const double p = std::pow(10.0, std::round(std::log10(raw)));
    const double e = raw / p;
    static constexpr double kCandidates[] = {0.1, 0.2, 0.25, 0.5, 1, 2, 2.5, 5, 10};
    static constexpr int kKinds[] = {10, 20, 25, 50, 10, 20, 25, 50, 10};
    int best = 0;
    for (int i = 1; i < 9; ++i) {
        if (std::fabs(e / kCandidates[i] - 1) < std::fabs(e / kCandidates[best] - 1)) {
            best = i;
        }
    }
    const double step = kCandidates[best] * p;
    const int kind = kKinds[best];
    // Half the samples go on each side of the centre, itself snapped to a whole step; a start
    // below zero is lifted to zero.
    const double s0 = std::max(0.0, std::round(centre / step) * step - kSamples / 2 * step);
    PayoffSampleAxis axis;
    axis.step = step;
    if (s0 == 0) {
        // The first sample stays off zero, one step above it.
        axis.start = s0 + step;
    } else {
        // Scaling makes the candidates short fractions whose length shows their roundness: for s0
        // = 60 the scale is 10000, so 60 prints as 0.006 and scores 4.5, while 59.8 prints as
        // 0.00598 and scores 6.5.
        const double scale = std::pow(10.0, std::round(std::log10(s0)) + 2);
        double candidate = std::round((s0 - 5 * step) * 1e10) / 1e10;
        double bestScore = 0;
        for (int k = 0; k <= 10; ++k) {
            if (k > 0) {
                candidate += step;
                if (std::fabs(candidate) < 1e-15) {
                    candidate = 0;
                }
            }
            const std::string text = trimmedNumber("%.15f", candidate / scale);
            const double score = labelRoundnessScore(kind, candidate / scale, static_cast<double>(text.size()));
            // The first candidate sets the score to beat; on a tie the earlier, smaller start
            // stays.
            if (k == 0 || score < bestScore) {
                bestScore = score;
                axis.start = candidate;
            }
        }
        if (!std::isfinite(axis.start)) {
            axis.start = 0;
        }
    }
    // The end is exclusive for buildCurve, whose last sample lies one step before it.
    axis.end = axis.start + kSamples * step;
    return axis;
}

std::unique_ptr<PayoffSampleAxis> OptionPayoffModel::sampleRange() const {
    switch (xAxis) {
    case kXUnderlyingPrice: {
        const double lo = lowestStrike();
        const double hi = highestStrike();
        double a = lo, b = hi;
        // A single strike has no width of its own, so it gets 10 % on either side.
        if (lo == hi) {
            a = 0.9 * lo;
            b = 1.1 * lo;
        }
        const double m = (lo + hi) / 2;
        // Strikes closer together than 5 % of their middle would give too narrow a chart: 100 and
        // 102 are replaced by 80.8 and 121.2.
        if (0.05 * m > std::fabs(b - a)) {
            a = 0.8 * m;
            b = 1.2 * m;
        }
        return std::make_unique<PayoffSampleAxis>(niceSampleAxis(kXUnderlyingPrice, a, b));
    }
    case kXImpliedVolatility:
        return std::make_unique<PayoffSampleAxis>(
            niceSampleAxis(kXImpliedVolatility, combinationIV, std::max(combinationIV, 0.25)));
    // This range bypasses niceSampleAxis: it runs in steps of one day between two times floored to
    // the hour, and its length need not be a whole number of steps.
    case kXTime: {
        auto axis = std::make_unique<PayoffSampleAxis>();
        axis->start = static_cast<double>(floorToHour(valuationTime, kChinaZoneOffset));
        axis->end = static_cast<double>(floorToHour(earliestExpiry(), kChinaZoneOffset));
        axis->step = 86400;
        return axis;
    }
    case kXDividendYield:
        return std::make_unique<PayoffSampleAxis>(niceSampleAxis(kXDividendYield, 0, std::max(dividendYield, 0.05)));
    case kXRiskFreeRate:
        return std::make_unique<PayoffSampleAxis>(
            niceSampleAxis(kXRiskFreeRate, riskFreeRate, std::max(riskFreeRate, 0.05)));
    default:
        return nullptr;
    }
}

// Samples the y value by revaluing a clone at each x, with the inputs not on the axis held at the
// model's values. Returns null when the mode has no range or the range is shorter than one step,
// as on the time axis with under a day left.
OwnedCurve OptionPayoffModel::buildCurve(std::int32_t time) {
    const std::unique_ptr<OptionPayoffModel> work = clone();
    const std::unique_ptr<PayoffSampleAxis> axis = work->sampleRange();
    if (axis == nullptr || !(axis->step > 0)) {
        return nullptr;
    }
    const double steps = (axis->end - axis->start) / axis->step;
    if (!(steps >= 1)) {
        return nullptr;
    }
    // The cap comes before the cast, so a huge quotient cannot overflow the int. A fractional last
    // step is dropped.
    const int n = static_cast<int>(std::min(steps, 1e6));
    // A volatility sweep turns the common-volatility flag on even when the model has it off, and
    // does so on the clone.
    if (xAxis == kXImpliedVolatility || useCommonIV) {
        work->useCommonIV = true;
        for (const auto& leg : work->legs) {
            leg->useCommonIV = true;
        }
    }
    OwnedCurve curve(new XYCurve("XYDS", 16, n));
    for (int i = 0; i < n; ++i) {
        // Computing x from the index avoids the rounding drift of repeated addition.
        const double x = i * axis->step + axis->start;
        double S = underlyingPrice, iv = combinationIV, q = dividendYield, r = riskFreeRate;
        std::int32_t t = time;
        switch (xAxis) {
        case kXUnderlyingPrice: S = x; break;
        case kXImpliedVolatility: iv = x; break;
        // On the time axis the sample replaces the time argument, which then has no effect on the
        // curve.
        case kXTime: t = static_cast<std::int32_t>(x); break;
        case kXDividendYield: q = x; break;
        case kXRiskFreeRate: r = x; break;
        default: break;
        }
        work->revalueAll(S, t, iv, q, r, xAxis == kXDividendYield);
        curve->setAt(i, x, totalForYAxis(*work, yAxis));
    }
    curve->updateRange(0, n - 1);
    return curve;
}

// Compares the slope signs of neighbouring steps to find turns, and the value signs to find
// break-evens. A null or empty curve leaves the earlier marks in place.
void OptionPayoffModel::computeMarks(const XYCurve* curve) {
    if (curve == nullptr || curve->count() == 0) {
        return;
    }
    const int n = curve->count();
    std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    double lo = 0, hi = 0;
    for (int j = 0; j < n; ++j) {
        x[static_cast<std::size_t>(j)] = curve->xAt(j);
        y[static_cast<std::size_t>(j)] = curve->valueAt(j);
        lo = j == 0 ? y[0] : std::min(lo, y[static_cast<std::size_t>(j)]);
        hi = j == 0 ? y[0] : std::max(hi, y[static_cast<std::size_t>(j)]);
    }
    // Changes below a millionth of the curve's height count as flat, so rounding noise on a
    // plateau makes no marks. The fixed value serves a wholly flat curve.
    const double eps = hi - lo > 0 ? (hi - lo) * 1e-6 : 1e-12;
    std::vector<int> s(static_cast<std::size_t>(n), 0);
    for (int j = 2; j < n; ++j) {
        double dy = y[static_cast<std::size_t>(j)] - y[static_cast<std::size_t>(j - 1)];
        if (std::fabs(dy) < eps) {
            dy = 0;
        }
        s[static_cast<std::size_t>(j)] = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    }
    marks.clear();
    // These starting values remain if no mark is found, so readers must allow for them.
    rightmostMarkX = kNoRightmostMark;
    leftmostMarkX = kNoLeftmostMark;
    int ordinal = 0;
    auto append = [&](int point, const char* label) {
        PayoffMark mark;
        mark.x = x[static_cast<std::size_t>(point)];
        mark.y = y[static_cast<std::size_t>(point)];
        mark.ordinal = ++ordinal;
        std::snprintf(mark.label, sizeof mark.label, "%s", label);
        const char* blank = std::strchr(label, ' ');
        const std::size_t wordLength = blank != nullptr ? static_cast<std::size_t>(blank - label) : std::strlen(label);
        std::snprintf(mark.firstWord, sizeof mark.firstWord, "%.*s", static_cast<int>(wordLength), label);
        mark.isBreakEven = std::strcmp(mark.firstWord, "B/E") == 0 ? 1 : 0;
        rightmostMarkX = std::max(rightmostMarkX, mark.x);
        leftmostMarkX = std::min(leftmostMarkX, mark.x);
        marks.push_back(mark);
    };
    // s[j] is the slope into point j and is first filled at 2, so 3 is the first point with two
    // real slopes to compare.
    for (int j = 3; j < n; ++j) {
        const int before = s[static_cast<std::size_t>(j - 1)];
        const int now = s[static_cast<std::size_t>(j)];
        const char* turn = nullptr;
        if (before != now) {
            // MID is a direct reversal, BEG the start of a flat stretch and END its end. Values
            // -5, -5, -5, -5, -2, 1 give "MIN END" at index 3 and "B/E ALL" at index 5.
            if (before == 1 && now == -1) turn = "MAX MID";
            else if (before == 0 && now == -1) turn = "MAX END";
            else if (before == -1 && now == 1) turn = "MIN MID";
            else if (before == 0 && now == 1) turn = "MIN END";
            else if (before == -1 && now == 0) turn = "MIN BEG";
            else if (before == 1 && now == 0) turn = "MAX BEG";
        }
        if (turn != nullptr) {
            // The slope changed at the point between the two steps, hence j - 1.
            append(j - 1, turn);
            continue;
        }
        const double a = y[static_cast<std::size_t>(j - 1)];
        const double b = y[static_cast<std::size_t>(j)];
        // The mark sits on the first sample at or past zero, without interpolation. A sample
        // exactly on zero counts once, since the next step starts from a == 0 and matches none of
        // the tests.
        if ((a < 0 && b > 0) || (a > 0 && b < 0) || (b == 0 && a != 0)) {
            append(j, "B/E ALL");
        }
    }
}

// In the strike window this is the strike distance times the zoom: strikes 90 and 110 at zoom 1
// show 20 on each side. Otherwise it is a third of the curve's half span per unit of zoom, so zoom
// 3 and above show everything. Zero means there is no usable width.
double OptionPayoffModel::visibleHalfWidth(double zoomFactor, double c) const {
    if (strikeWindow()) {
        double lo = lowestStrike();
        double hi = highestStrike();
        if (lo == hi) {
            lo = 0.95 * c;
            hi = 1.05 * c;
        }
        return (hi - lo) * zoomFactor;
    }
    if (curveToday == nullptr || curveToday->count() < 2) {
        return 0;
    }
    const double span = curveToday->xAt(curveToday->count() - 1) - curveToday->xAt(0);
    const double e = span / 2;
    double w = std::min(e, zoomFactor / 3 * e);
    if (!(w > 0)) {
        w = e;
    }
    return span > 0 ? w : 0;
}

// Turns a centre and the current zoom into the first and last visible index. It does not store the
// centre; zoomAt does that itself.
void OptionPayoffModel::setVisibleCentre(double c) {
    if (curveToday == nullptr) {
        return;
    }
    const int n = curveToday->count();
    if (strikeWindow()) {
        if (n == 1) {
            firstVisibleIndex = lastVisibleIndex = 0;
            return;
        }
        const double h = visibleHalfWidth(zoom, c);
        // Here a window that passes an end of the curve is cut off, not shifted as in the branch
        // below.
        int i0 = std::max(0, curveToday->nearestIndex(c - h));
        int i1 = curveToday->nearestIndex(c + h);
        widenWindow(i0, i1, n);
        if (i0 < i1) {
            firstVisibleIndex = i0;
            lastVisibleIndex = i1;
        } else {
            firstVisibleIndex = 0;
            lastVisibleIndex = std::max(0, n - 1);
        }
        return;
    }
    if (n < 1) {
        firstVisibleIndex = lastVisibleIndex = 0;
        return;
    }
    const double g = curveToday->xAt(0);
    const double f = curveToday->xAt(n - 1);
    if (n == 1 || !(f - g > 0)) {
        firstVisibleIndex = 0;
        lastVisibleIndex = n - 1;
        return;
    }
    double h = visibleHalfWidth(zoom, c);
    if (!(h > 0)) {
        h = (f - g) / 2;
    }
    // This must precede the clamp, which would let a NaN through.
    if (!std::isfinite(c)) {
        c = (g + f) / 2;
    }
    c = std::clamp(c, g, f);
    double lo = c - h;
    double hi = c + h;
    // Overshoot at one end is added to the other to keep the width: on a curve from 0 to 100,
    // centre 10 and half width 20 give -10 to 30, shifted to 0 to 40.
    if (lo < g) {
        hi += g - lo;
        lo = g;
    }
    if (hi > f) {
        lo -= hi - f;
    }
    int i0 = curveToday->nearestIndex(std::max(g, lo));
    int i1 = curveToday->nearestIndex(std::min(f, hi));
    if (i1 < 0) {
        i1 = n - 1;
    }
    i0 = std::max(0, i0);
    widenWindow(i0, i1, n);
    if (i0 < i1) {
        firstVisibleIndex = i0;
        lastVisibleIndex = i1;
    } else {
        firstVisibleIndex = 0;
        lastVisibleIndex = n - 1;
    }
}

// Changes the zoom one notch and moves the centre so that x keeps its relative place in the
// window, where fraction runs from 0 at the left to 1 at the right.
void OptionPayoffModel::zoomAt(double x, double fraction, bool widen) {
    if (widen) {
        if (zoom < 5) {
            zoom += 0.2;
        }
    } else if (zoom > 0.2) {
        zoom -= 0.2;
    }
    // Whole tenths, so that twenty steps up and down come back to where they started.
    zoom = std::round(zoom * 10) / 10;
    zoom = std::clamp(zoom, 0.2, 5.0);
    const double h = visibleHalfWidth(zoom, visibleCentre);
    const bool usable = xAxis == kXUnderlyingPrice ? x > 0 : std::isfinite(x);
    if (usable && std::isfinite(fraction) && h > 0) {
        // With x = 100, h = 20 and fraction 0.25 the centre becomes 110, so the window 90 to 130
        // has x a quarter of the way in.
        visibleCentre = x + h * (1 - 2 * std::min(1.0, std::max(0.0, fraction)));
    }
    // Runs even when the centre was kept, because the new zoom alone changes the visible indices.
    setVisibleCentre(visibleCentre);
}

}  // namespace options
