#pragma once
// One element of each element-wise kernel, plain and four at a time with AVX, for the loops that
// run them: every form gives the same bits for every element (see series_kernels.h for the rules).

#include "formula/builtins/kernel_op_codes.h"

#include <cmath>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#define KS_FORMULA_X86 1
#include <immintrin.h>
#else
#define KS_FORMULA_X86 0
#endif

namespace zrformula::kernels::ops {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The plain form of every kernel; the vector forms give the same result element by element.
template <BinaryOp Op>
inline double plainOp(double a, double b) {
    if constexpr (Op == BinaryOp::Add) return a + b;
    else if constexpr (Op == BinaryOp::Subtract) return a - b;
    else if constexpr (Op == BinaryOp::Multiply) return a * b;
    else if constexpr (Op == BinaryOp::Divide) return b == 0.0 ? kNaN : a / b;
    else if constexpr (Op == BinaryOp::And) return (a != 0.0 && b != 0.0) ? 1.0 : 0.0;
    else if constexpr (Op == BinaryOp::Or) return (a != 0.0 || b != 0.0) ? 1.0 : 0.0;
    else if constexpr (Op == BinaryOp::Remainder) return b == 0.0 ? kNaN : std::fmod(a, b);
    else if constexpr (Op == BinaryOp::Equal) return a == b ? 1.0 : 0.0;
    else if constexpr (Op == BinaryOp::NotEqual) return a != b ? 1.0 : 0.0;
    else if constexpr (Op == BinaryOp::GreaterEqual) return a >= b ? 1.0 : 0.0;
    else if constexpr (Op == BinaryOp::LessEqual) return a <= b ? 1.0 : 0.0;
    else if constexpr (Op == BinaryOp::Less) return a < b ? 1.0 : 0.0;
    else if constexpr (Op == BinaryOp::Greater) return a > b ? 1.0 : 0.0;
    else if constexpr (Op == BinaryOp::Maximum) return a > b ? a : b;
    else if constexpr (Op == BinaryOp::Minimum) return a < b ? a : b;
    else if constexpr (Op == BinaryOp::Absolute) return std::fabs(a);
    else return a;
}

#if KS_FORMULA_X86

#ifndef KS_AVX
#define KS_AVX __attribute__((target("avx")))
#endif

// Clears the upper halves of the ymm registers. Every function compiled for AVX calls it before it
// returns or hands over to code that is not: with the upper halves left dirty, every legacy-SSE
// instruction the thread runs later (the scalar tails here, the chart's drawing, other formulas)
// runs several times slower until something clears them.
KS_AVX inline void leaveAvx() { _mm256_zeroupper(); }

template <BinaryOp Op>
KS_AVX inline __m256d avxOp(__m256d a, __m256d b) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d zero = _mm256_setzero_pd();
    if constexpr (Op == BinaryOp::Add) return _mm256_add_pd(a, b);
    else if constexpr (Op == BinaryOp::Subtract) return _mm256_sub_pd(a, b);
    else if constexpr (Op == BinaryOp::Multiply) return _mm256_mul_pd(a, b);
    else if constexpr (Op == BinaryOp::Divide)
        return _mm256_blendv_pd(_mm256_div_pd(a, b), _mm256_set1_pd(kNaN), _mm256_cmp_pd(b, zero, _CMP_EQ_OQ));
    else if constexpr (Op == BinaryOp::And)
        return _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(a, zero, _CMP_NEQ_UQ), _mm256_cmp_pd(b, zero, _CMP_NEQ_UQ)), one);
    else if constexpr (Op == BinaryOp::Or)
        return _mm256_and_pd(_mm256_or_pd(_mm256_cmp_pd(a, zero, _CMP_NEQ_UQ), _mm256_cmp_pd(b, zero, _CMP_NEQ_UQ)), one);
    else if constexpr (Op == BinaryOp::Equal) return _mm256_and_pd(_mm256_cmp_pd(a, b, _CMP_EQ_OQ), one);
    else if constexpr (Op == BinaryOp::NotEqual) return _mm256_and_pd(_mm256_cmp_pd(a, b, _CMP_NEQ_UQ), one);
    else if constexpr (Op == BinaryOp::GreaterEqual) return _mm256_and_pd(_mm256_cmp_pd(a, b, _CMP_GE_OQ), one);
    else if constexpr (Op == BinaryOp::LessEqual) return _mm256_and_pd(_mm256_cmp_pd(a, b, _CMP_LE_OQ), one);
    else if constexpr (Op == BinaryOp::Less) return _mm256_and_pd(_mm256_cmp_pd(a, b, _CMP_LT_OQ), one);
    else if constexpr (Op == BinaryOp::Greater) return _mm256_and_pd(_mm256_cmp_pd(a, b, _CMP_GT_OQ), one);
    else if constexpr (Op == BinaryOp::Maximum) return _mm256_max_pd(a, b);  // a > b ? a : b
    else if constexpr (Op == BinaryOp::Minimum) return _mm256_min_pd(a, b);  // a < b ? a : b
    else if constexpr (Op == BinaryOp::Absolute) return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a);  // fabs(a)
    else return a;
}

#endif

}  // namespace zrformula::kernels::ops
