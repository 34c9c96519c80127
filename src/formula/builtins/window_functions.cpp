// Moving windows and references over one input series, with per-bar window lengths.

#include "formula/builtins/family_handlers.h"
#include "formula/builtins/literal_series.h"
#include "formula/builtins/sliding_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace zrformula {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double windowSum(const double* x, int32_t from, int32_t to) {
    double sum = 0.0;
    for (int32_t k = from; k <= to; ++k) sum += x[k];
    return sum;
}

// The running extreme of a window, skipping NaN; NaN for an empty window. Compared and returned as
// doubles, so a bar's high is never above the highest high of a window that holds it.
template <bool Highest>
double extreme(const double* x, int32_t from, int32_t to) {
    bool found = false;
    double best = 0.0;
    for (int32_t k = from; k <= to; ++k) {
        const double v = x[k];
        if (std::isnan(v)) continue;
        if (!found || (Highest ? v > best : v < best)) best = v;
        found = true;
    }
    return found ? best : kNaN;
}

// HHV and LLV over a window of one length w > 0 at bars from .. n-1.
template <bool Highest>
void slidingExtreme(const double* in, double* out, int32_t f, int32_t from, int32_t n, int32_t w) {
    ExtremeWindow<Highest> window(in, static_cast<int32_t>(std::min<int64_t>(w, n)) + 1);
    for (int32_t k = static_cast<int32_t>(std::max<int64_t>(f, int64_t{from} - w + 1)); k < from; ++k) window.push(k);
    for (int32_t i = from; i < n; ++i) {
        window.push(i);
        window.dropBefore(static_cast<int32_t>(std::max<int64_t>(f, int64_t{i} - w + 1)));
        out[i] = window.empty() ? kNaN : window.frontValue();
    }
}

// REF of one offset over the bars from..n-1: the bars that read a bar of the input are a copy of a
// stretch of it, the others NaN.
void shiftedCopy(const double* in, double* out, int32_t f, int32_t from, int32_t n, int64_t offset) {
    const int64_t lo = std::clamp<int64_t>(int64_t{f} + offset, from, n);
    const int64_t hi = std::clamp<int64_t>(int64_t{n} + offset, lo, n);
    std::fill(out + from, out + lo, kNaN);
    if (hi > lo) std::memcpy(out + lo, in + (lo - offset), sizeof(double) * static_cast<std::size_t>(hi - lo));
    std::fill(out + hi, out + n, kNaN);
}

}  // namespace

int32_t largestLength(ZRFormulaNode& node, const Series& n, int32_t f, int32_t count, bool incremental, int32_t from,
                      bool negated) {
    int32_t m = incremental && node.recordedParameter != INT32_MAX ? node.recordedParameter : 0;
    const int32_t first = incremental ? std::max(from, f) : f;
    if (first < count && count <= n.count() && asLiteral(n)) {
        // One value at every bar.
        const int32_t w = truncatedAt(n, first);
        m = std::max(m, negated ? (w == INT32_MIN ? INT32_MAX : -w) : w);
        node.recordedParameter = m;
        return m;
    }
    for (int32_t i = incremental ? std::max(from, f) : f; i < count; ++i) {
        const int32_t w = truncatedAt(n, i);
        const int32_t v = negated ? (w == INT32_MIN ? INT32_MAX : -w) : w;
        m = std::max(m, v);
    }
    node.recordedParameter = m;
    return m;
}

SeriesPtr windowFunction(const FormulaRunContext& context, ZRFormulaNode& node, int32_t subCode, const Series* x,
                         const Series* len) {
    if (!x || !len) return nullptr;
    const int32_t n = x->count();
    const int32_t f = x->firstValidIndex();
    const HandlerRun run = beginRun(context, node, "WIN", x->period, n, x->times, f, 0);
    if (run.from < 0) return nullptr;
    int32_t from = run.incremental ? run.from : f;
    const double* in = x->values;
    double* out = node.result->values;
    if (subCode == 4) {
        // A negative offset reads a later bar: the bars that now reach a changed bar are recomputed.
        const int32_t m = largestLength(node, *len, f, n, run.incremental, from, true);
        if (run.incremental) {
            from = std::max(f, static_cast<int32_t>(std::max<int64_t>(INT32_MIN, static_cast<int64_t>(from) - m)));
            node.changedFrom = from;
        }
    }
    // HHV and LLV of one length over the bars to compute take a deque of candidates: the same values
    // in constant time a bar.
    int32_t w = 0;
    if ((subCode == 2 || subCode == 3) && n - from >= kSlidingMinimumBars && constantLength(*len, from, n, w) && w > 0) {
        if (subCode == 2) slidingExtreme<true>(in, out, f, from, n, w);
        else slidingExtreme<false>(in, out, f, from, n, w);
        finishRun(node, n, f, x->times);
        return node.result;
    }
    if (subCode == 4 && from < n && n <= len->count() && asLiteral(*len)) {
        shiftedCopy(in, out, f, from, n, truncatedAt(*len, from));
        finishRun(node, n, f, x->times);
        return node.result;
    }
    WindowChain<SlidingSum> sums(in, *len);
    if ((subCode == 0 || subCode == 1) && constantLength(*len, from, n, w) && w > 0) {
        KeptWindow<SlidingSum>& kept = keptWindow<SlidingSum>(node, in, run.incremental);
        // Bars whose window reaches before f: MA takes the bar's own value, the plain average none.
        const int32_t base = static_cast<int32_t>(std::min<int64_t>(n, int64_t{f} + w - 1));
        for (int32_t i = from; i < base; ++i) out[i] = subCode == 0 ? in[i] : kNaN;
        // Each bar's sum times one over the length, as the loop for lengths that change below.
        const double inverse = 1.0 / w;
        const auto averages = [&](auto plain) {
            const auto average = [inverse](double sum) {
                return decltype(plain)::value && sum == 0.0 ? 0.0 : sum * inverse;
            };
            sums.each(
                std::max(from, base), n, w, base, [out, average](int32_t i, double sum) { out[i] = average(sum); },
                [&](int32_t i) { out[i] = average(windowSum(in, i - w + 1, i)); }, &kept);
        };
        if (subCode == 1) averages(std::true_type{});
        else averages(std::false_type{});
        finishRun(node, n, f, x->times);
        return node.result;
    }
    forgetKeptPosition(node);
    // One loop per function, so that the per-bar work carries no dispatch.
    switch (subCode) {
    case 0:  // MA
        for (int32_t i = from; i < n; ++i) {
            const int32_t w = truncatedAt(*len, i);
            if (w > 0 && static_cast<int64_t>(i) - w + 1 >= f)
                out[i] = (sums.at(i, w, f + w - 1) ? sums.state().sum() : windowSum(in, i - w + 1, i)) * (1.0 / w);
            else if (w > 0) out[i] = in[i];
            else out[i] = w == 0 ? kNaN : 0.0;
        }
        break;
    case 1:  // the plain average
        for (int32_t i = from; i < n; ++i) {
            const int32_t w = truncatedAt(*len, i);
            double v = kNaN;
            if (w < 0) {
                v = 0.0;
            } else if (w == 0) {
                v = windowSum(in, f, i) / (i - f + 1);
            } else if (static_cast<int64_t>(i) >= static_cast<int64_t>(f) + w - 1) {
                const double sum = sums.at(i, w, f + w - 1) ? sums.state().sum() : windowSum(in, i - w + 1, i);
                v = sum == 0.0 ? 0.0 : sum * (1.0 / w);
            }
            out[i] = v;
        }
        break;
    case 2:
    case 3:  // HHV, LLV
        for (int32_t i = from; i < n; ++i) {
            const int32_t w = truncatedAt(*len, i);
            if (w <= 0) {
                out[i] = kNaN;
                continue;
            }
            const int32_t lo = static_cast<int32_t>(std::max<int64_t>(f, static_cast<int64_t>(i) - w + 1));
            out[i] = subCode == 2 ? extreme<true>(in, lo, i) : extreme<false>(in, lo, i);
        }
        break;
    case 4:  // REF
        for (int32_t i = from; i < n; ++i) {
            const int64_t k = static_cast<int64_t>(i) - truncatedAt(*len, i);
            out[i] = k < f || k >= n ? kNaN : in[k];
        }
        break;
    case 6:  // COUNT
        for (int32_t i = from; i < n; ++i) {
            const int32_t w = truncatedAt(*len, i);
            if (w < 0 || (w > 0 && static_cast<int64_t>(i) < static_cast<int64_t>(f) + w - 1)) {
                out[i] = 0.0;
                continue;
            }
            const int32_t lo = w == 0 ? f : std::max(f, i - w + 1);
            int32_t count = 0;
            for (int32_t k = lo; k <= i; ++k) count += in[k] > 0.0;
            out[i] = count;
        }
        break;
    default:
        std::fill(out + from, out + n, kNaN);
        break;
    }
    finishRun(node, n, f, x->times);
    return node.result;
}

SeriesPtr forwardReference(const FormulaRunContext& context, ZRFormulaNode& node, const Series* x, const Series* len) {
    if (!x || !len) return nullptr;
    const int32_t n = x->count();
    const int32_t f = x->firstValidIndex();
    const HandlerRun run = beginRun(context, node, "REFX", x->period, n, x->times, f, 0);
    if (run.from < 0) return nullptr;
    const int32_t m = largestLength(node, *len, f, n, run.incremental, run.from);
    int32_t from = f;
    if (run.incremental) {
        from = std::max(f, static_cast<int32_t>(std::max<int64_t>(INT32_MIN, static_cast<int64_t>(run.from) - m)));
        node.changedFrom = from;
    }
    for (int32_t i = from; i < n; ++i) {
        const int64_t k = static_cast<int64_t>(i) + truncatedAt(*len, i);
        node.result->values[i] = k >= 0 && k < n ? x->values[k] : kNaN;
    }
    finishRun(node, n, f, x->times);
    return node.result;
}

}  // namespace zrformula
