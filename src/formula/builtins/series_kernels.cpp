/*
 * Turns an operator code known only at run time into a loop compiled for that operator, and runs
 * it over arrays or literals. binaryKernel wraps the operands, dispatchBinary settles the path and
 * switches on the code, and runBinary picks the AVX, SSE2 or plain loop; unaryKernel does all this
 * in one step. The vector loops leave their last elements to the plain loops. On top of this,
 * runPassesByStretch cuts a list of passes into stretches and runPassesOver runs the list over one
 * stretch. Results go only to the caller's output and scratch memory.
 */
#include "formula/builtins/series_kernels.h"

#include "core/cpu_features.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "formula/builtins/kernel_ops.h"

namespace zrformula::kernels {
namespace {

using ops::kNaN;
using ops::plainOp;
#if KS_FORMULA_X86
using ops::avxOp;
using ops::leaveAvx;
#endif

// The vector forms below must match this one. NaN fails both comparisons, so NOT gives 0 and SQRT
// passes the NaN on; -0.0 is not less than 0, so its root stays -0.0.
template <UnaryOp Op>
inline double plainUnary(double a) {
    if constexpr (Op == UnaryOp::Not) return a == 0.0 ? 1.0 : 0.0;
    else return a < 0.0 ? kNaN : std::sqrt(a);
}

// An operand read element by element (an array) or the same value at every element (a literal).
struct Each {
    const double* p;
    double at(std::int64_t i) const { return p[i]; }
    // Moves element 0 forward by i, so that a loop's tail can index from 0 again.
    Each from(std::int64_t i) const { return Each{p + i}; }
};
struct Same {
    double v;
    double at(std::int64_t) const { return v; }
    // A literal has no position to move; the method exists so that the loops can treat both
    // operand types alike.
    Same from(std::int64_t) const { return *this; }
};

// One element at a time, kept scalar so that the plain form is what it says.
template <BinaryOp Op, class A, class B>
__attribute__((optimize("no-tree-vectorize"))) void plainLoop(A a, B b, double* out, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) out[i] = plainOp<Op>(a.at(i), b.at(i));
}

template <UnaryOp Op>
__attribute__((optimize("no-tree-vectorize"))) void plainUnaryLoop(const double* a, double* out, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) out[i] = plainUnary<Op>(a[i]);
}

#if KS_FORMULA_X86

KS_AVX inline __m256d avxLoad(Each a, std::int64_t i) { return _mm256_loadu_pd(a.p + i); }
KS_AVX inline __m256d avxLoad(Same a, std::int64_t) { return _mm256_set1_pd(a.v); }

template <BinaryOp Op, class A, class B>
KS_AVX void avxLoop(A a, B b, double* out, std::int64_t n) {
    std::int64_t i = 0;
    // With n = 10 this handles elements 0-3 and 4-7 and stops at i = 8; the plain loop then gets
    // both operands moved on by 8 and a count of 2. Both loads of a step come before its store,
    // which lets out be one of the inputs.
    for (; i + 4 <= n; i += 4) _mm256_storeu_pd(out + i, avxOp<Op>(avxLoad(a, i), avxLoad(b, i)));
    leaveAvx();
    plainLoop<Op>(a.from(i), b.from(i), out + i, n - i);
}

template <UnaryOp Op>
KS_AVX void avxUnaryLoop(const double* a, double* out, std::int64_t n) {
    std::int64_t i = 0;
    const __m256d zero = _mm256_setzero_pd();
    // The root is taken of all four lanes and the negative ones are replaced afterwards. The
    // processor's own NaN for a negative root has its sign bit set, so the blend with kNaN is
    // needed for the same bits as the plain form. Both compares are false for NaN input.
    for (; i + 4 <= n; i += 4) {
        const __m256d x = _mm256_loadu_pd(a + i);
        __m256d r;
        if constexpr (Op == UnaryOp::Not) r = _mm256_and_pd(_mm256_cmp_pd(x, zero, _CMP_EQ_OQ), _mm256_set1_pd(1.0));
        else r = _mm256_blendv_pd(_mm256_sqrt_pd(x), _mm256_set1_pd(kNaN), _mm256_cmp_pd(x, zero, _CMP_LT_OQ));
        _mm256_storeu_pd(out + i, r);
    }
    leaveAvx();
    plainUnaryLoop<Op>(a + i, out + i, n - i);
}

// SSE2 has no blend: select with and/andnot/or.
inline __m128d sseSelect(__m128d mask, __m128d whenSet, __m128d otherwise) {
    // The mask must come from a compare, so that each lane is all ones or all zeros and is taken
    // whole from one side.
    return _mm_or_pd(_mm_and_pd(mask, whenSet), _mm_andnot_pd(mask, otherwise));
}

// Works on two lanes at once. Masking 1.0 with a compare result leaves exactly 1.0 or 0.0. The
// not-equal compare is true for NaN, which makes AND and OR count NaN as true. Divide computes
// both quotients first, then replaces those whose b is 0: 5 / 0 would be infinity and becomes NaN.
template <BinaryOp Op>
inline __m128d sseOp(__m128d a, __m128d b) {
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d zero = _mm_setzero_pd();
    // The final branch returns a, which suits Copy only. Remainder has no branch here and would
    // end up there too, so runBinary must keep it away.
    if constexpr (Op == BinaryOp::Add) return _mm_add_pd(a, b);
    else if constexpr (Op == BinaryOp::Subtract) return _mm_sub_pd(a, b);
    else if constexpr (Op == BinaryOp::Multiply) return _mm_mul_pd(a, b);
    else if constexpr (Op == BinaryOp::Divide)
        return sseSelect(_mm_cmpeq_pd(b, zero), _mm_set1_pd(kNaN), _mm_div_pd(a, b));
    else if constexpr (Op == BinaryOp::And)
        return _mm_and_pd(_mm_and_pd(_mm_cmpneq_pd(a, zero), _mm_cmpneq_pd(b, zero)), one);
    else if constexpr (Op == BinaryOp::Or)
        return _mm_and_pd(_mm_or_pd(_mm_cmpneq_pd(a, zero), _mm_cmpneq_pd(b, zero)), one);
    else if constexpr (Op == BinaryOp::Equal) return _mm_and_pd(_mm_cmpeq_pd(a, b), one);
    else if constexpr (Op == BinaryOp::NotEqual) return _mm_and_pd(_mm_cmpneq_pd(a, b), one);
    else if constexpr (Op == BinaryOp::GreaterEqual) return _mm_and_pd(_mm_cmpge_pd(a, b), one);
    else if constexpr (Op == BinaryOp::LessEqual) return _mm_and_pd(_mm_cmple_pd(a, b), one);
    else if constexpr (Op == BinaryOp::Less) return _mm_and_pd(_mm_cmplt_pd(a, b), one);
    else if constexpr (Op == BinaryOp::Greater) return _mm_and_pd(_mm_cmpgt_pd(a, b), one);
    else if constexpr (Op == BinaryOp::Maximum) return _mm_max_pd(a, b);
    else if constexpr (Op == BinaryOp::Minimum) return _mm_min_pd(a, b);
    else if constexpr (Op == BinaryOp::Absolute) return _mm_andnot_pd(_mm_set1_pd(-0.0), a);
    else return a;
}

inline __m128d sseLoad(Each a, std::int64_t i) { return _mm_loadu_pd(a.p + i); }
inline __m128d sseLoad(Same a, std::int64_t) { return _mm_set1_pd(a.v); }

template <BinaryOp Op, class A, class B>
void sseLoop(A a, B b, double* out, std::int64_t n) {
    std::int64_t i = 0;
    // With n = 7 this covers elements 0 to 5, and the plain loop takes element 6.
    for (; i + 2 <= n; i += 2) _mm_storeu_pd(out + i, sseOp<Op>(sseLoad(a, i), sseLoad(b, i)));
    plainLoop<Op>(a.from(i), b.from(i), out + i, n - i);
}

template <UnaryOp Op>
void sseUnaryLoop(const double* a, double* out, std::int64_t n) {
    std::int64_t i = 0;
    const __m128d zero = _mm_setzero_pd();
    for (; i + 2 <= n; i += 2) {
        const __m128d x = _mm_loadu_pd(a + i);
        __m128d r;
        if constexpr (Op == UnaryOp::Not) r = _mm_and_pd(_mm_cmpeq_pd(x, zero), _mm_set1_pd(1.0));
        else r = sseSelect(_mm_cmplt_pd(x, zero), _mm_set1_pd(kNaN), _mm_sqrt_pd(x));
        _mm_storeu_pd(out + i, r);
    }
    plainUnaryLoop<Op>(a + i, out + i, n - i);
}

#endif

// A forced path is returned without asking the processor, so the caller answers for it. Only Auto
// tests the features, widest first.
KernelPath resolve(KernelPath path) {
    if (path != KernelPath::Auto) return path;
#if KS_FORMULA_X86
    if (cpuHasAvx()) return KernelPath::Avx;
    if (cpuHasSse2()) return KernelPath::Sse2;
#endif
    return KernelPath::Plain;
}

template <BinaryOp Op, class A, class B>
void runBinary(A a, B b, double* out, std::int64_t n, KernelPath path) {
#if KS_FORMULA_X86
    // fmod has no vector instruction that gives its exact result: the remainder always runs plain.
    if constexpr (Op != BinaryOp::Remainder) {
        if (path == KernelPath::Avx) return avxLoop<Op>(a, b, out, n);
        if (path == KernelPath::Sse2) return sseLoop<Op>(a, b, out, n);
    }
#else
    (void)path;
#endif
    plainLoop<Op>(a, b, out, n);
}

// The switch runs once per call, not once per element: each case names a separate compiled loop.
template <class A, class B>
void dispatchBinary(BinaryOp op, A a, B b, double* out, std::int64_t count, KernelPath path) {
    // Must come before the copy below, where a negative count cast to size_t would become a huge
    // length.
    if (count <= 0) return;
    path = resolve(path);
    switch (op) {
    case BinaryOp::Add: return runBinary<BinaryOp::Add>(a, b, out, count, path);
    case BinaryOp::Subtract: return runBinary<BinaryOp::Subtract>(a, b, out, count, path);
    case BinaryOp::Multiply: return runBinary<BinaryOp::Multiply>(a, b, out, count, path);
    case BinaryOp::Divide: return runBinary<BinaryOp::Divide>(a, b, out, count, path);
    case BinaryOp::And: return runBinary<BinaryOp::And>(a, b, out, count, path);
    case BinaryOp::Or: return runBinary<BinaryOp::Or>(a, b, out, count, path);
    case BinaryOp::Remainder: return runBinary<BinaryOp::Remainder>(a, b, out, count, path);
    case BinaryOp::Equal: return runBinary<BinaryOp::Equal>(a, b, out, count, path);
    case BinaryOp::NotEqual: return runBinary<BinaryOp::NotEqual>(a, b, out, count, path);
    case BinaryOp::GreaterEqual: return runBinary<BinaryOp::GreaterEqual>(a, b, out, count, path);
    case BinaryOp::LessEqual: return runBinary<BinaryOp::LessEqual>(a, b, out, count, path);
    case BinaryOp::Less: return runBinary<BinaryOp::Less>(a, b, out, count, path);
    case BinaryOp::Greater: return runBinary<BinaryOp::Greater>(a, b, out, count, path);
    case BinaryOp::Maximum: return runBinary<BinaryOp::Maximum>(a, b, out, count, path);
    case BinaryOp::Minimum: return runBinary<BinaryOp::Minimum>(a, b, out, count, path);
    case BinaryOp::Absolute: return runBinary<BinaryOp::Absolute>(a, b, out, count, path);
    case BinaryOp::Copy:
        // Copying an array needs no arithmetic; memmove also allows out to overlap the input. A
        // literal has no array to copy from and goes through the ordinary loops as a fill.
        if constexpr (std::is_same_v<A, Each>) {
            std::memmove(out, a.p, sizeof(double) * static_cast<std::size_t>(count));
            return;
        } else {
            return runBinary<BinaryOp::Copy>(a, b, out, count, path);
        }
    }
}

// A copy pass over its elements lo..hi-1, written from `out` on: NaN before the pass's first valid
// element, then its input read its offset back.
void copyShifted(const KernelPass& p, std::int64_t lo, std::int64_t hi, double* out) {
    // For a copy pass, a.value holds the first valid element and b.value the offset, not literals
    // to compute with. With first valid 3, offset 2 and elements 0 to 5, out gets NaN at 0 to 2
    // and then input elements 1 to 3. The clamp makes a stretch wholly before the first valid
    // element all NaN, and one wholly after it all copy.
    const std::int64_t valid = std::clamp(static_cast<std::int64_t>(p.a.value), lo, hi);
    const auto shift = static_cast<std::int64_t>(p.b.value);
    std::fill(out, out + (valid - lo), kNaN);
    if (hi > valid)
        std::memcpy(out + (valid - lo), p.a.values + (valid - shift), sizeof(double) * static_cast<std::size_t>(hi - valid));
}

}  // namespace

void binaryKernel(BinaryOp op, const double* a, const double* b, double* out, std::int64_t count, KernelPath path) {
    dispatchBinary(op, Each{a}, Each{b}, out, count, path);
}

// A null values pointer is what marks a literal, so each combination picks its own pair of operand
// types.
void binaryKernel(BinaryOp op, KernelOperand a, KernelOperand b, double* out, std::int64_t count, KernelPath path) {
    if (a.values && b.values) return dispatchBinary(op, Each{a.values}, Each{b.values}, out, count, path);
    if (a.values) return dispatchBinary(op, Each{a.values}, Same{b.value}, out, count, path);
    if (b.values) return dispatchBinary(op, Same{a.value}, Each{b.values}, out, count, path);
    // Two literals: one value, the plain form's, at every element.
    if (count <= 0) return;
    // Computed once through the same dispatch, so operators such as Divide keep their NaN rules
    // for literals too.
    double one = 0;
    dispatchBinary(op, Same{a.value}, Same{b.value}, &one, 1, KernelPath::Plain);
    for (std::int64_t i = 0; i < count; ++i) out[i] = one;
}

void runPassesByStretch(const KernelPass* passes, std::size_t count, std::int64_t stretch, KernelPath path,
                        double* scratch) {
    if (count == 0 || stretch <= 0) return;
    // The stretches cover the union of all pass ranges, and runPassesOver clips each pass to its
    // own. Passes over 0-9 and 5-24 with stretch 10 give the stretches 0-9, 10-19 and 20-24.
    std::int64_t first = passes[0].from, end = passes[0].to;
    for (std::size_t k = 1; k < count; ++k) {
        first = std::min(first, passes[k].from);
        end = std::max(end, passes[k].to);
    }
    for (std::int64_t at = first; at < end; at += stretch)
        runPassesOver(passes, count, at, end - at > stretch ? at + stretch : end, stretch, path, scratch);
}

void runPassesOver(const KernelPass* passes, std::size_t count, std::int64_t at, std::int64_t stop,
                   std::int64_t stretch, KernelPath path, double* scratch) {
    // Passes must stay in list order, since a later one may read the output or slot of an earlier
    // one.
    for (std::size_t k = 0; k < count; ++k) {
        const KernelPass& p = passes[k];
        const std::int64_t lo = std::max(p.from, at), hi = std::min(p.to, stop);
        if (hi <= lo) continue;
        // Element i of the stretch is at i - at in a slot.
        const auto slotAt = [&](std::int32_t slot) { return scratch + slot * stretch + (lo - at); };
        // An output array is indexed from element 0, a slot from the start of the stretch. With
        // stretch 256, at = 512 and lo = 520, slot 2 is written from scratch + 520, that is 2 *
        // 256 + 8.
        double* out = p.outSlot >= 0 ? slotAt(p.outSlot) : p.out + lo;
        // A copy takes its input from a.values alone and does not look at aSlot or bSlot.
        if (p.op == BinaryOp::Copy) {
            copyShifted(p, lo, hi, out);
            continue;
        }
        // A slot takes precedence over an array, and an array over a literal. The null test must
        // come before adding lo: a null pointer moved forward would no longer mark a literal.
        const KernelOperand a{p.aSlot >= 0 ? slotAt(p.aSlot) : p.a.values ? p.a.values + lo : nullptr, p.a.value};
        const KernelOperand b{p.bSlot >= 0 ? slotAt(p.bSlot) : p.b.values ? p.b.values + lo : nullptr, p.b.value};
        binaryKernel(p.op, a, b, out, hi - lo, path);
    }
}

// Any code other than Not runs as the square root.
void unaryKernel(UnaryOp op, const double* a, double* out, std::int64_t count, KernelPath path) {
    if (count <= 0) return;
    path = resolve(path);
#if KS_FORMULA_X86
    if (path == KernelPath::Avx)
        return op == UnaryOp::Not ? avxUnaryLoop<UnaryOp::Not>(a, out, count) : avxUnaryLoop<UnaryOp::SquareRoot>(a, out, count);
    if (path == KernelPath::Sse2)
        return op == UnaryOp::Not ? sseUnaryLoop<UnaryOp::Not>(a, out, count) : sseUnaryLoop<UnaryOp::SquareRoot>(a, out, count);
#endif
    if (op == UnaryOp::Not) plainUnaryLoop<UnaryOp::Not>(a, out, count);
    else plainUnaryLoop<UnaryOp::SquareRoot>(a, out, count);
}

}  // namespace zrformula::kernels
