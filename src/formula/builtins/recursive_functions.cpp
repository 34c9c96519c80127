// Averages and counters that carry a value from one bar to the next; an incremental run continues
// from the stored value of the bar before its first bar.

#include "formula/builtins/family_handlers.h"
#include "formula/builtins/literal_series.h"
#include "formula/builtins/sliding_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zrformula {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool signal(double v) { return v != 0.0; }  // NaN counts as a signal

// Leaves a recursion to the tree that waits for it; out of line, so that the loops beside it keep
// their form.
[[gnu::noinline]] void defer(const FormulaRunContext& context, const RecursionPass& pass) {
    context.recursions->push_back(pass);
}

}  // namespace

SeriesPtr recursiveFunction(const FormulaRunContext& context, ZRFormulaNode& node, int32_t subCode, const Series* x,
                            const Series* b, const Series* c) {
    if (!x) return nullptr;
    if ((subCode == 1 && (!b || !c)) || ((subCode == 0 || subCode == 2 || subCode == 3) && !b)) return nullptr;
    const int32_t n = x->count();
    int32_t f = x->firstValidIndex();
    if (subCode == 2) f = std::max(f, b->firstValidIndex());
    const HandlerRun run = beginRun(context, node, "REC", x->period, n, x->times, f, subCode == 5 ? 2 : 1);
    if (run.from < 0) return nullptr;
    const double* in = x->values;
    double* out = node.result->values;
    if (f >= n) {
        finishRun(node, n, f, x->times);
        return node.result;
    }
    int32_t from = run.incremental ? run.from : f;
    switch (subCode) {
    case 0:  // EMA; a NaN bar carries the previous value over
        if (!run.incremental) out[from++] = in[f];
        if (from < n && n <= b->count() && asLiteral(*b)) {
            // One length at every bar: the same arithmetic with its two factors taken once.
            const double w = truncatedAt(*b, from);
            const RecursionFactors factors = recursionFactors(w - 1, 2, w + 1);
            if (context.recursions) {
                defer(context, RecursionPass{in, out, from, n, factors.keep, factors.take, &node});
                break;
            }
            for (int32_t i = from; i < n; ++i) out[i] = recursionStep(factors, out[i - 1], in[i]);
            break;
        }
        for (int32_t i = from; i < n; ++i) {
            const double w = truncatedAt(*b, i);
            out[i] = recursionStep(recursionFactors(w - 1, 2, w + 1), out[i - 1], in[i]);
        }
        break;
    case 1:  // SMA; a NaN bar carries the previous value over, as EMA does
        if (!run.incremental) out[from++] = in[f];
        if (from < n && n <= b->count() && n <= c->count() && asLiteral(*b) && asLiteral(*c)) {
            const double nn = b->values[from], mm = c->values[from];
            const RecursionFactors factors = recursionFactors(nn - mm, mm, nn);
            if (context.recursions) {
                defer(context, RecursionPass{in, out, from, n, factors.keep, factors.take, &node});
                break;
            }
            for (int32_t i = from; i < n; ++i) out[i] = recursionStep(factors, out[i - 1], in[i]);
            break;
        }
        for (int32_t i = from; i < n; ++i) {
            const double nn = i < b->count() ? b->values[i] : kNaN;
            const double mm = i < c->count() ? c->values[i] : kNaN;
            out[i] = recursionStep(recursionFactors(nn - mm, mm, nn), out[i - 1], in[i]);
        }
        break;
    case 2:  // DMA; likewise
        for (int32_t i = from; i < n; ++i) {
            const double a = i < b->count() ? b->values[i] : kNaN;
            const double p = i > f ? out[i - 1] : in[f];
            const double x = in[i];
            out[i] = x != x ? p : (1 - a) * p + a * x;
        }
        break;
    case 3: {  // SUM over each bar's own period; a window that holds a NaN is NaN, and only that window
        WindowChain<SlidingSum> sums(in, *b);
        int32_t length = 0;
        if (constantLength(*b, from, n, length) && length > 0) {
            const int32_t base = static_cast<int32_t>(std::min<int64_t>(n, int64_t{f} + length - 1));
            for (int32_t i = from; i < base; ++i) out[i] = kNaN;
            sums.each(
                std::max(from, base), n, length, base, [out](int32_t i, double sum) { out[i] = sum; },
                [&](int32_t i) {
                    double sum = 0.0;
                    for (int32_t k = i - length + 1; k <= i; ++k) sum += in[k];
                    out[i] = sum;
                },
                &keptWindow<SlidingSum>(node, in, run.incremental));
            break;
        }
        forgetKeptPosition(node);
        for (int32_t i = from; i < n; ++i) {
            const int32_t w = truncatedAt(*b, i);
            if (w < 0) {
                out[i] = kNaN;
            } else if (w == 0) {
                out[i] = i > f && !std::isnan(out[i - 1]) && truncatedAt(*b, i - 1) == 0 ? out[i - 1] + in[i] : [&] {
                    double sum = 0.0;
                    for (int32_t k = f; k <= i; ++k) sum += in[k];
                    return sum;
                }();
            } else if (static_cast<int64_t>(i) < static_cast<int64_t>(f) + w - 1) {
                out[i] = kNaN;
            } else if (sums.at(i, w, f + w - 1)) {
                out[i] = sums.state().sum();
            } else {
                double sum = 0.0;
                for (int32_t k = i - w + 1; k <= i; ++k) sum += in[k];
                out[i] = sum;
            }
        }
        break;
    }
    case 4:  // BARSSINCE
        if (!run.incremental) {
            std::fill(out, out + f + 1, kNaN);
            from = f + 1;
        }
        for (int32_t i = from; i < n; ++i) {
            const double p = i > f ? out[i - 1] : kNaN;
            out[i] = std::isnan(p) ? (signal(in[i]) ? 0.0 : kNaN) : p + 1;
        }
        break;
    case 5:  // BARSLAST
        if (!run.incremental) {
            std::fill(out, out + f + 1, kNaN);
            from = f + 1;
        }
        for (int32_t i = from; i < n; ++i) {
            if (signal(in[i])) out[i] = 0.0;
            else if (i > f + 1 && (out[i - 1] > 0 || signal(in[i - 1]))) out[i] = out[i - 1] + 1;
            else out[i] = 0.0;
        }
        break;
    default:
        break;
    }
    finishRun(node, n, f, x->times);
    return node.result;
}

}  // namespace zrformula
