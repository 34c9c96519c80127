// Crossings, the bar-count windows and the signal shapers that write backwards (BACKSET), suppress
// repeats (FILTER) or count inside a limited window (BARSSINCEN).

#include "formula/builtins/family_handlers.h"
#include "formula/builtins/sliding_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zrformula {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool truthy(double v) { return v != 0.0; }  // NaN counts as true

// Reading outside the series gives NaN, so a second input shorter than the first fails ordinary
// comparisons instead of being read past its end.
double at(const Series& s, int32_t i) { return i >= 0 && i < s.dataCount ? s.values[i] : kNaN; }

// Capped at n, so that a series whose bars are all invalid gives an empty range; without bars
// everything counts from 0.
int32_t barsFirstValid(const FormulaRunContext& context, int32_t n) {
    return context.bars ? std::min(context.bars->firstValidIndex(), n) : 0;
}

// Saturates instead of wrapping, for index sums made in 64 bits with lengths that may be very
// large.
int32_t clampIndex(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// HHVBARS and LLVBARS over a window of one length w >= 0 (0: every bar from f) at bars from .. n-1.
template <bool Highest>
void slidingExtremeBars(const double* xv, double* out, int32_t f, int32_t from, int32_t n, int32_t w) {
    const auto windowStart = [&](int32_t i) {
        return w == 0 ? f : static_cast<int32_t>(std::max<int64_t>(f, int64_t{i} - w + 1));
    };
    // One place more than the window length, because bar i is pushed before the bar that leaves is
    // dropped.
    ExtremeWindow<Highest> window(xv, (w == 0 ? n - f : std::min(w, n)) + 1);
    // Loads the bars before from that its window still covers. With f = 0, w = 3 and from = 10
    // these are 8 and 9; bar 10 is pushed by the main loop.
    for (int32_t k = windowStart(from); k < from; ++k) window.push(k);
    for (int32_t i = from; i < n; ++i) {
        window.push(i);
        window.dropBefore(windowStart(i));
        // The window must be full: with f = 2 and w = 5 the first number is at bar 6. A length of
        // 0 never fails this test.
        if (static_cast<int64_t>(i) - f + 1 < w) out[i] = kNaN;
        else out[i] = window.empty() ? 0.0 : static_cast<double>(i - window.front());
    }
}

}  // namespace

// Code 0 marks bars where a reaches or passes b after being below it one bar earlier. The other
// form also takes a length and wants a below b on the bars leading up to the crossing. beginRun
// has to succeed before node.result is used, and finishRun closes the run.
SeriesPtr crossFunction(const FormulaRunContext& context, ZRFormulaNode& node, int32_t subCode, const Series* a,
                        const Series* b, const Series* len) {
    if (!a || !b || (subCode == 1 && !len)) return nullptr;
    const int32_t n = a->count();
    const int32_t f = subCode == 0 ? std::min(a->firstValidIndex(), n) : barsFirstValid(context, n);
    const HandlerRun run = beginRun(context, node, "XC", a->period, n, a->times, f, 0);
    if (run.from < 0) return nullptr;
    double* out = node.result->values;
    const double* av = a->values;
    if (subCode == 0) {
        // The test looks one bar back, so bar f cannot be judged: it is set to 0 on a full run and
        // the loop starts after it.
        int32_t from = run.incremental ? std::max(run.from, f + 1) : f + 1;
        if (!run.incremental && f < n) out[f] = 0.0;
        const int32_t both = std::min(n, b->count());
        const double* bv = b->values;
        // With a = 1, 3 and b = 2, 3 the second bar gives 1, since touching b is enough. NaN in
        // any of the four values makes a comparison false and gives 0.
        for (int32_t i = from; i < both; ++i) out[i] = (bv[i - 1] > av[i - 1]) & (av[i] >= bv[i]) ? 1.0 : 0.0;
        for (int32_t i = std::max(from, both); i < n; ++i) out[i] = 0.0;
    } else {
        for (int32_t i = std::max(run.from, f); i < n; ++i) {
            const int32_t w = truncatedAt(*len, i);
            const int64_t g = static_cast<int64_t>(i) - w + 1;
            if (g < f) {
                out[i] = 0.0;
                continue;
            }
            // A length of 0 looks back to bar 0. Otherwise the window includes the current bar: w
            // = 3 at i = 10 gives g = 8, so bars 9 and 8 must be below and bar 10 at or above.
            const int64_t low = w == 0 ? 0 : g;
            bool below = true;
            // Written as a negated >=, so NaN on either side counts as below here, while NaN at
            // the current bar gives 0.
            for (int64_t k = i - 1; k >= low && below; --k) below = !(av[k] >= at(*b, static_cast<int32_t>(k)));
            out[i] = below && av[i] >= at(*b, i) ? 1.0 : 0.0;
        }
    }
    finishRun(node, n, f, a->times);
    return node.result;
}

// Codes 0 to 2 count from the first valid value of x and begin one bar after it, with NaN at that
// bar; the others count from the first valid bar of the bars themselves.
SeriesPtr barCountFunction(const FormulaRunContext& context, ZRFormulaNode& node, int32_t subCode, const Series* x,
                           const Series* b, const Series* c) {
    if (!x || !b || (subCode == 5 && !c)) return nullptr;
    const int32_t n = x->count();
    const int32_t f = subCode <= 2 ? std::min(x->firstValidIndex(), n) : barsFirstValid(context, n);
    const HandlerRun run = beginRun(context, node, "WA", x->period, n, x->times, f, 0);
    if (run.from < 0) return nullptr;
    const double* xv = x->values;
    double* out = node.result->values;
    const int32_t from = subCode <= 2 ? std::max(run.incremental ? run.from : f, f + 1) : std::max(run.from, f);
    if (subCode <= 2 && !run.incremental && f < n) out[f] = kNaN;
    int32_t length = 0;
    // The sliding window needs one length for the whole range, and constantLength must run before
    // length is tested. Short ranges and varying or negative lengths go to the loop below, which
    // scans each window again.
    if (subCode <= 1 && n - from >= kSlidingMinimumBars && constantLength(*b, from, n, length) && length >= 0) {
        if (subCode == 0) slidingExtremeBars<true>(xv, out, f, from, n, length);
        else slidingExtremeBars<false>(xv, out, f, from, n, length);
        finishRun(node, n, f, x->times);
        return node.result;
    }
    for (int32_t i = from; i < n; ++i) {
        const int32_t w = truncatedAt(*b, i);
        double v = 0.0;
        switch (subCode) {
        case 0:
        case 1: {  // HHVBARS, LLVBARS
            if (static_cast<int64_t>(i) - f + 1 < w) {
                v = kNaN;
                break;
            }
            const int64_t lo = w == 0 ? f : std::max<int64_t>(f, static_cast<int64_t>(i) - w + 1);
            int64_t best = -1;
            // Scans from the oldest bar with a strict comparison, so the oldest of equal extremes
            // wins: 5, 7, 7 gives 1 for the highest. NaN values are skipped, and a window of
            // nothing else gives 0.
            for (int64_t k = lo; k <= i; ++k) {
                if (std::isnan(xv[k])) continue;
                if (best < 0 || (subCode == 0 ? xv[k] > xv[best] : xv[k] < xv[best])) best = k;
            }
            v = best < 0 ? 0.0 : static_cast<double>(i - best);
            break;
        }
        case 2: {  // SUMBARS
            // The target is the unrounded value of b, not w. With x = 4, 3, 5 and target 8 the sum
            // goes 5, 8 and the result is 2 bars. If the target is never reached, or the sum turns
            // NaN, the result stays NaN.
            const double target = at(*b, i);
            double sum = 0.0;
            v = kNaN;
            for (int32_t k = i; k >= f; --k) {
                sum += xv[k];
                if (sum - target >= 0) {
                    v = i - k + 1;
                    break;
                }
            }
            break;
        }
        case 3: {  // EXIST
            // The window is cut at f rather than required to be full, and NaN does not count as a
            // hit because the test is > 0.
            const int64_t lo = w == 0 ? 0 : std::max<int64_t>(f, static_cast<int64_t>(i) - w + 1);
            for (int64_t k = i; k >= lo && v == 0.0; --k) v = xv[k] > 0 ? 1.0 : 0.0;
            break;
        }
        case 4: {  // EVERY
            const int64_t g = static_cast<int64_t>(i) - w + 1;
            // Unlike EXIST, too few bars give 0 at once. NaN counts as true here, since only an
            // exact 0 ends the scan.
            if (g < f) break;
            const int64_t lo = w == 0 ? 0 : g;
            v = 1.0;
            for (int64_t k = i; k >= lo && v == 1.0; --k) v = xv[k] == 0.0 ? 0.0 : 1.0;
            break;
        }
        case 5: {  // LAST: an offset of 0 is the current bar; a range past the current bar gives 0
            const int32_t p = w;
            const int32_t q = truncatedAt(*c, i);
            // The offsets may come in either order: 3 and 1 at bar 10 both ways test bars 7 to 9.
            // A range that starts before f gives 0.
            const int64_t lo = static_cast<int64_t>(i) - std::max(p, q);
            const int64_t hi = static_cast<int64_t>(i) - std::min(p, q);
            if (lo < f || hi > i) break;
            v = 1.0;
            for (int64_t k = lo; k <= hi && v == 1.0; ++k) v = truthy(xv[k]) ? 1.0 : 0.0;
            break;
        }
        default:
            break;
        }
        out[i] = v;
    }
    finishRun(node, n, f, x->times);
    return node.result;
}

// A true bar writes 1 over the w bars that end at it, so new bars can change results already
// written. With w = 3, a true bar 5 sets bars 3, 4 and 5.
SeriesPtr backSet(const FormulaRunContext& context, ZRFormulaNode& node, const Series* x, const Series* len) {
    if (!x || !len) return nullptr;
    const int32_t n = x->count();
    const int32_t f = std::min(x->firstValidIndex(), n);
    const HandlerRun run = beginRun(context, node, "BACKSET", x->period, n, x->times, f, 0);
    if (run.from < 0) return nullptr;
    const int32_t m = largestLength(node, *len, f, n, run.incremental, run.from);
    // An incremental run goes back by the largest length, clears from there and replays those
    // bars, because the clearing also removes the 1s of older signals.
    const int32_t c = run.incremental ? std::max(f, clampIndex(static_cast<int64_t>(run.from) - m)) : f;
    double* out = node.result->values;
    std::fill(out + c, out + n, kNaN);
    for (int32_t i = std::max(c, f + 1); i < n; ++i) {
        const int32_t w = truncatedAt(*len, i);
        // The bar keeps its NaN unless a later signal reaches back over it.
        if (w == 0) continue;
        out[i] = 0.0;
        if (truthy(x->values[i]) && w > 0) {
            const int32_t lo = std::max<int32_t>(f, clampIndex(static_cast<int64_t>(i) - w + 1));
            std::fill(out + lo, out + i + 1, 1.0);
        }
    }
    // Reports the first rewritten bar, which can lie before run.from.
    node.changedFrom = run.incremental ? c : 0;
    finishRun(node, n, f, x->times);
    return node.result;
}

// Accepts a positive value only past the window of the last accepted one. With length 3, a signal
// at bar 10 blocks bars 11 to 13, and bar 14 can be accepted again.
SeriesPtr filterSignals(const FormulaRunContext& context, ZRFormulaNode& node, const Series* x, const Series* len) {
    if (!x || !len) return nullptr;
    const int32_t n = x->count();
    const int32_t f = std::min(x->firstValidIndex(), n);
    const HandlerRun run = beginRun(context, node, "FILTER", x->period, n, x->times, f, 1);
    if (run.from < 0) return nullptr;
    const int32_t m = largestLength(node, *len, f, n, run.incremental, run.from);
    double* out = node.result->values;
    // Every accepted signal, the first one included, opens its suppression window.
    int64_t stop = static_cast<int64_t>(f) - 1;
    int32_t from = f;
    if (run.incremental) {
        from = run.from;
        // Rebuilds stop from the accepted signals already in the output. Going back by the largest
        // length is enough: the window of an older signal ends before from.
        for (int32_t j = std::max(f, clampIndex(static_cast<int64_t>(from) - m)); j < from; ++j)
            if (out[j] == 1.0) stop = std::max<int64_t>(stop, static_cast<int64_t>(j) + truncatedAt(*len, j));
    }
    for (int32_t i = from; i < n; ++i) {
        const bool accepted = i > stop && x->values[i] > 0;
        out[i] = accepted ? 1.0 : 0.0;
        if (accepted) stop = std::max<int64_t>(stop, static_cast<int64_t>(i) + truncatedAt(*len, i));
    }
    finishRun(node, n, f, x->times);
    return node.result;
}

// Counts bars from a signal until limit bars are written, then waits for the next signal. The
// limit is taken from the first value of len alone, and a change since the recorded one is passed
// to beginRun.
SeriesPtr barsSinceN(const FormulaRunContext& context, ZRFormulaNode& node, const Series* x, const Series* len) {
    if (!x || !len) return nullptr;
    const int32_t n = x->count();
    const int32_t f = std::min(x->firstValidIndex(), n);
    const double first = firstValue(*len);
    const int32_t limit = std::isnan(first) ? 0 : truncatedAt(*len, 0);
    const HandlerRun run =
        beginRun(context, node, "BARSSINCEN", x->period, n, x->times, f, 1, node.recordedParameter == limit);
    if (run.from < 0) return nullptr;
    double* out = node.result->values;
    int64_t opened = -1;
    int64_t count = 0;
    int32_t from = f;
    if (run.incremental) {
        from = run.from;
        // The last output holds the whole state. With limit 5, from = 20 and p = 2, three bars are
        // counted and the window opened at 17; p = 4 means five bars, so it is closed.
        const double p = out[from - 1];
        if (!std::isnan(p)) {
            count = static_cast<int64_t>(p) + 1;
            if (count < limit) opened = from - 1 - static_cast<int64_t>(p);
            else count = 0;
        }
    }
    for (int32_t i = from; i < n; ++i) {
        // Signals inside an open window are ignored and do not restart the count.
        if (opened < 0 && truthy(x->values[i])) {
            opened = i;
            count = 0;
        }
        if (opened >= 0) {
            ++count;
            out[i] = static_cast<double>(i - opened);
        } else {
            out[i] = kNaN;
        }
        // Tested after the bar is written: with limit 3 a signal at bar 10 gives 0, 1, 2, and bar
        // 13 may open a new window.
        if (count >= limit) {
            opened = -1;
            count = 0;
        }
    }
    finishRun(node, n, f, x->times);
    node.recordedParameter = limit;
    return node.result;
}

}  // namespace zrformula
