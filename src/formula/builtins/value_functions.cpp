// Element-wise math of one argument and the values of several arguments on the same bar.

#include "formula/builtins/family_handlers.h"
#include "formula/builtins/literal_series.h"
#include "formula/builtins/series_kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zrformula {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

int32_t barsFirstValid(const FormulaRunContext& context, int32_t n) {
    return context.bars ? std::min(context.bars->firstValidIndex(), n) : 0;
}

double mathOf(int32_t subCode, double x) {
    switch (subCode) {
    case 1: return std::fabs(x);
    case 3: return std::floor(x);
    case 4: return std::ceil(x);
    case 5: return std::sin(x);
    case 6: return std::cos(x);
    case 7: return std::tan(x);
    case 8: return std::asin(x);
    case 9: return std::acos(x);
    case 10: return std::atan(x);
    case 11: return std::exp(x);
    case 12:
    case 13: return std::log(x);
    case 14: return std::isnan(x) ? kNaN : x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0;
    case 15: return std::round(x);
    case 16: return std::trunc(x);
    case 17: return x - std::floor(x);
    case 18: return x * -1;
    default: return kNaN;
    }
}

bool inInt32(double v) { return v > -2147483649.0 && v < 2147483648.0; }

double modOf(double x, double b) {
    if (!inInt32(x) || !inInt32(b)) return kNaN;  // also NaN
    const int32_t a = static_cast<int32_t>(x);
    const int32_t d = static_cast<int32_t>(b);
    if (d == 0) return kNaN;
    if (d == -1) return 0.0;
    return a % d;
}

// The call's pass, left to the tree of operators it reads (see FormulaRunContext::passes): the
// tree's values are read while still in the cache. Filed even with no bar to compute, so that the
// tree's passes keep its shape.
void fileJoinedPass(const FormulaRunContext& context, kernels::BinaryOp op, const double* x, kernels::KernelOperand b,
                    double* out, int32_t from, int32_t end) {
    kernels::KernelPass pass{op, {x, 0}, b, out, from, std::max(from, end)};
    pass.keepsFrom = true;
    context.passes->push_back(pass);
}

}  // namespace

SeriesPtr mathFunction(const FormulaRunContext& context, ZRFormulaNode& node, int32_t subCode, const Series* x) {
    if (!x) return nullptr;
    const int32_t n = x->count();
    const int32_t f = barsFirstValid(context, n);
    const HandlerRun run = beginRun(context, node, "PWU", x->period, n, x->times, f, INT32_MIN);
    if (run.from < 0) return nullptr;
    const int32_t from = std::max(run.from, f);
    double* out = node.result->values;
    if (subCode == 0 || subCode == 2) {
        if (n > from)
            kernels::unaryKernel(subCode == 0 ? kernels::UnaryOp::Not : kernels::UnaryOp::SquareRoot, x->values + from,
                                 out + from, n - from);
    } else if (subCode == 1 && context.passes) {
        // Joins the tree of operators it reads, which runs it.
        fileJoinedPass(context, kernels::BinaryOp::Absolute, x->values, {}, out, from, n);
    } else if (subCode == 1) {
        // ABS in a loop of its own, which the compiler runs several values at a time.
        const double* in = x->values;
        for (int32_t i = from; i < n; ++i) out[i] = std::fabs(in[i]);
    } else {
        for (int32_t i = from; i < n; ++i) out[i] = mathOf(subCode, x->values[i]);
    }
    finishRun(node, n, f, x->times);
    return node.result;
}

SeriesPtr valueFunction(const FormulaRunContext& context, ZRFormulaNode& node, int32_t subCode, const Series* x,
                        const Series* b, const Series* c) {
    if (!x || !b) return nullptr;
    if ((subCode == 0 || subCode == 6 || subCode == 7) && !c) return nullptr;
    const int32_t n = x->count();
    int32_t f;
    // The first argument's first valid bar, from the evaluator when its values are not made yet.
    const int32_t xf = context.passes ? context.argumentFirstValid : x->firstValidIndex();
    if (subCode == 0 || subCode == 3) f = xf;
    else if (subCode == 1 || subCode == 2) f = std::max(xf, b->firstValidIndex());
    else f = barsFirstValid(context, n);
    f = std::min(f, n);
    const HandlerRun run = beginRun(context, node, "PWM", x->period, n, x->times, f, INT32_MIN);
    if (run.from < 0) return nullptr;
    const int32_t from = std::max(run.from, f);
    const int32_t end = std::min({n, b->count(), c ? c->count() : n});
    const double* xv = x->values;
    const double* bv = b->values;
    const double* cv = c ? c->values : nullptr;
    double* out = node.result->values;
    if (subCode == 1 || subCode == 2) {
        const kernels::BinaryOp op = subCode == 1 ? kernels::BinaryOp::Maximum : kernels::BinaryOp::Minimum;
        // A number or parameter (MAX(X,0)) is read by its value, not from its series.
        const LiteralSeries* literal = asLiteral(*b);
        if (context.passes)
            fileJoinedPass(context, op, xv, literal ? kernels::KernelOperand{nullptr, literal->value()} : kernels::KernelOperand{bv},
                           out, from, end);
        else if (literal && end > from)
            kernels::binaryKernel(op, {xv + from}, {nullptr, literal->value()}, out + from, end - from);
        else
            kernels::binaryKernel(op, xv, bv, out, from, end);
    } else {
        for (int32_t i = from; i < end; ++i) {
            const double v = xv[i];
            switch (subCode) {
            case 0: out[i] = v > 0 ? bv[i] : cv[i]; break;
            case 3: out[i] = std::isnan(v) ? bv[i] : v; break;
            case 4: out[i] = std::pow(v, bv[i]); break;
            case 5: out[i] = std::atan2(v, bv[i]); break;
            case 6: {
                const double lo = bv[i] < cv[i] ? bv[i] : cv[i];
                const double hi = bv[i] > cv[i] ? bv[i] : cv[i];
                out[i] = lo <= v && v <= hi ? 1.0 : 0.0;
                break;
            }
            case 7: out[i] = bv[i] <= v && v <= cv[i] ? 1.0 : 0.0; break;
            case 8: out[i] = modOf(v, bv[i]); break;
            default: out[i] = kNaN; break;
            }
        }
    }
    for (int32_t i = std::max(from, end); i < n; ++i) out[i] = kNaN;
    finishRun(node, n, f, x->times);
    return node.result;
}

}  // namespace zrformula
