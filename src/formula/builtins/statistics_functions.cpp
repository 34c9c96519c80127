// Window statistics: the population standard deviation, the annualised realized volatility of log
// returns and Wilder's average true range of the bound bars.

#include "formula/builtins/family_handlers.h"
#include "formula/builtins/series_kernels.h"
#include "formula/builtins/sliding_window.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zrformula {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kAnnualFactor = 245.92681838303037;  // sqrt(252 days x 240 one-minute bars)
// Turns the day count of realizedVolatility into a window length in bars: 2 days are 480 bars.
constexpr int32_t kBarsPerDay = 240;

// The population variance of x[lo .. hi] in two passes.
double windowVariance(const double* x, int32_t lo, int32_t hi) {
    // Needs lo <= hi, so that w is at least 1; a window of one bar gives 0. Squares are summed
    // around a finished mean, so the result is never negative and its root is always defined. For
    // the values 1 and 3 the mean is 2, the squares add up to 2 and the variance is 1. A NaN in
    // the window makes the result NaN.
    const int32_t w = hi - lo + 1;
    double sum = 0.0;
    for (int32_t k = lo; k <= hi; ++k) sum += x[k];
    const double mean = sum / w;
    double squares = 0.0;
    for (int32_t k = lo; k <= hi; ++k) squares += (x[k] - mean) * (x[k] - mean);
    return squares / w;
}

double windowDeviation(const double* x, int32_t lo, int32_t hi) { return std::sqrt(windowVariance(x, lo, hi)); }

}  // namespace

SeriesPtr standardDeviation(const FormulaRunContext& context, ZRFormulaNode& node, const Series* x, const Series* len) {
    const tillerbay::ZROHLCDataSerial* bars = context.bars;
    if (!x || !len || !bars) return nullptr;
    // Bars and input may differ in length; only positions present in both are computed.
    const int32_t n = std::min(bars->count(), x->count());
    const int32_t f = std::min(bars->firstValidIndex(), n);
    const HandlerRun run = beginRun(context, node, "STD", bars->period, n, bars->times, f, 0);
    if (run.from < 0) return nullptr;
    const double* xv = x->values;
    double* out = node.result->values;
    const int32_t from = run.incremental ? run.from : f;
    WindowChain<SlidingDeviation> windows(xv, *len);
    int32_t length = 0;
    // One positive length for all the bars to compute takes this shorter path. Zero, negative or
    // changing lengths go to the loop further down, which decides bar by bar.
    if (constantLength(*len, from, n, length) && length > 0) {
        // The first bar with a value is the window's length, whatever the first valid bar.
        const int32_t base = std::min(n, length);
        // With length 3, bars 0 to 2 get NaN and bar 3 is the first with a value, taken from bars
        // 1 to 3. The loop for changing lengths keeps the same rule with i < w.
        for (int32_t i = from; i < base; ++i) out[i] = kNaN;
        // The windows' variances, then their square roots in one pass.
        const int32_t first = std::max(from, base);
        // Both callbacks must store a variance, not a deviation, because the pass below takes the
        // root of every value from first on.
        windows.each(
            first, n, length, length, [out](int32_t i, double variance) { out[i] = variance; },
            [&](int32_t i) { out[i] = windowVariance(xv, i - length + 1, i); },
            &keptWindow<SlidingDeviation>(node, xv, run.incremental));
        if (n > first) kernels::unaryKernel(kernels::UnaryOp::SquareRoot, out + first, out + first, n - first);
        finishRun(node, n, f, bars->times);
        return node.result;
    }
    // The loop below does not advance the window kept on the node, so its position must not be
    // continued by a later run.
    forgetKeptPosition(node);
    for (int32_t i = from; i < n; ++i) {
        const int32_t w = truncatedAt(*len, i);
        // A negative length yields 0, while a zero length or a window that does not fit yet yields
        // NaN.
        if (w < 0) {
            out[i] = 0.0;
            continue;
        }
        if (w == 0 || i < w) {
            out[i] = kNaN;
            continue;
        }
        // When the sliding state cannot serve this bar, the same w bars are summed directly below.
        if (windows.at(i, w, w)) {
            out[i] = windows.state().populationDeviation();
            continue;
        }
        out[i] = windowDeviation(xv, i - w + 1, i);
    }
    finishRun(node, n, f, bars->times);
    return node.result;
}

SeriesPtr realizedVolatility(const FormulaRunContext& context, ZRFormulaNode& node, const Series* x, const Series* d) {
    if (!x || !d) return nullptr;
    const int32_t n = x->count();
    // The day count is read at bar 0 alone; later values of d have no effect.
    const int32_t days = truncatedAt(*d, 0);
    // Widened before multiplying, since 240 times a large day count does not fit in 32 bits.
    const int64_t e = static_cast<int64_t>(kBarsPerDay) * days;
    const bool sameWindow = node.recordedParameter == days;
    FormulaRunContext local = context;
    // A change in the arguments before the start pulls the start back to it. A negative start,
    // which asks for a full run, is left as it is.
    if (local.start >= 0) local.start = std::min(local.start, argumentsChangedFrom(node));
    const int32_t s = local.start;
    const int32_t r = node.recordedCount;
    // Earlier results can be continued only if the day count is unchanged, both the recorded and
    // the present bars reach index e, where the first full window ends, and the start lies after
    // it.
    const bool continues = sameWindow && e > 0 && r - 1 >= e && n - 1 >= e && e < s;
    const HandlerRun run = beginRun(local, node, "IV", x->period, n, x->times, node.recordedFirstValid, 0, continues);
    if (run.from < 0) return nullptr;
    double* out = node.result->values;
    // A full run blanks the bars before the first full window, or all of them when no window fits.
    if (!run.incremental) std::fill(out, out + (e > 0 && n > e ? e : n), kNaN);
    if (e > 0 && n > e) {
        // Continuing steps back one bar before run.from, and changedFrom is lowered with it so
        // that it covers the rewritten bar.
        const int64_t from = run.incremental ? run.from - 1 : e;
        if (run.incremental) node.changedFrom = static_cast<int32_t>(from);
        // Log returns of the bars the recomputed windows cover; ret[0] is 0.
        const int64_t first = from - e + 1;
        // The buffer begins at bar first, so the return of bar k sits at k - first. With e = 240,
        // from = 500 and n = 502, first is 261 and 241 returns are held.
        std::vector<double> ret(static_cast<size_t>(n - first));
        for (int64_t k = first; k < n; ++k)
            ret[static_cast<size_t>(k - first)] = k == 0 ? 0.0 : std::log(x->values[k] / x->values[k - 1]);
        for (int64_t i = from; i < n; ++i) {
            double s1 = 0.0;
            double s2 = 0.0;
            for (int64_t k = i - e + 1; k <= i; ++k) {
                const double v = ret[static_cast<size_t>(k - first)];
                s1 += v;
                s2 += v * v;
            }
            // Sample variance from the two sums, with divisor e - 1, unlike the population form
            // above. As e is a positive multiple of 240, the divisor is at least 239.
            const double variance = (s2 - s1 * s1 / e) / (e - 1);
            // Rounding in the subtraction can leave a tiny negative variance for nearly equal
            // returns; that bar gets NaN.
            out[i] = variance < 0 ? kNaN : std::sqrt(variance) * kAnnualFactor;
        }
    }
    finishRun(node, n, node.recordedFirstValid, x->times);
    // Compared by sameWindow in the next run, where another day count rules out continuing.
    node.recordedParameter = days;
    return node.result;
}

SeriesPtr averageTrueRange(const FormulaRunContext& context, ZRFormulaNode& node, const Series* len) {
    const tillerbay::ZROHLCDataSerial* bars = context.bars;
    if (!bars || bars->count() <= 0 || !len) return nullptr;
    double first = kNaN;
    // One length serves the whole series: the first value of len that is not NaN.
    for (int32_t i = 0; i < len->count() && std::isnan(first); ++i) first = len->values[i];
    if (std::isnan(first)) return nullptr;
    const double truncated = std::trunc(first);
    if (truncated <= 0) return nullptr;
    // Casting a double beyond the int32_t range is undefined, hence the cap. A length of 14.7
    // becomes 14, and 0.9 has already returned null as 0.
    const int32_t w = truncated >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(truncated);
    const int32_t n = bars->count();
    const int32_t f = bars->firstValidIndex();
    if (f >= n) return nullptr;
    FormulaRunContext full = context;
    full.start = -1;  // always recomputed in full
    const HandlerRun run = beginRun(full, node, "ATR", bars->period, n, bars->times, f, 0);
    if (run.from < 0) return nullptr;
    const double* h = bars->highs;
    const double* l = bars->lows;
    const double* c = bars->closes;
    double* out = node.result->values;
    double sum = 0.0;
    for (int32_t k = f; k < n; ++k) {
        // The first valid bar has no previous close to compare with, so it uses high minus low.
        // With high 12, low 10 and previous close 9 the candidates are 2, 3 and 1, and the true
        // range is 3.
        const double tr = k == f ? h[k] - l[k]
                                 : std::max({h[k] - l[k], std::fabs(h[k] - c[k - 1]), std::fabs(l[k] - c[k - 1])});
        const int64_t m = static_cast<int64_t>(k) - f;
        if (m < w - 1) {
            sum += tr;
            out[k] = kNaN;
        } else if (m == w - 1) {
            // The plain average of the first w true ranges seeds the recursion, which reads out[k
            // - 1] from the next bar on.
            out[k] = (sum + tr) / w;
        } else {
            // With w = 3, a previous value of 2 and a true range of 5, this gives (2 * 2 + 5) / 3
            // = 3.
            out[k] = (out[k - 1] * (w - 1) + tr) / w;
        }
    }
    finishRun(node, n, f, bars->times);
    return node.result;
}

}  // namespace zrformula
