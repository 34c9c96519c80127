#pragma once
// Element-wise kernels over arrays of doubles: the operators of formula expressions and the
// one-input NOT and SQRT, the two-input MAX and MIN. Each runs four elements at a time with AVX when
// the processor and system have it (core's cpuHasAvx), else two at a time with SSE2, and the
// elements left over one at a time; every path gives the same bits for every element. Arrays need
// no alignment; the output may be one of the inputs (each element is read before it is written).
//
// Comparison and logical results are exactly 1.0 or 0.0. NaN rules: a divisor or remainder divisor
// of 0 (or -0) gives NaN; AND and OR count NaN as true; = gives 0 and <> gives 1 when either side is
// NaN; the orderings give 0; NOT of NaN gives 0; SQRT of a negative value gives NaN; MAX and MIN take
// the second input when either side is NaN; ABS clears the sign bit alone, as fabs does.

#include <cstddef>
#include <cstdint>

#include "formula/builtins/kernel_op_codes.h"

namespace zrformula::kernels {

enum class UnaryOp : int32_t { Not = 0, SquareRoot = 1 };

// Which form runs: Auto chooses by the processor; the others force one form (tests and benchmarks;
// Avx is only valid where cpuHasAvx is true).
enum class KernelPath : int32_t { Auto, Avx, Sse2, Plain };

void binaryKernel(BinaryOp op, const double* a, const double* b, double* out, std::int64_t count,
                  KernelPath path = KernelPath::Auto);
// out[i] for first <= i < end.
inline void binaryKernel(BinaryOp op, const double* a, const double* b, double* out, std::int64_t first,
                         std::int64_t end, KernelPath path = KernelPath::Auto) {
    if (end > first) binaryKernel(op, a + first, b + first, out + first, end - first, path);
}
// An operand that is an array (values) or, with values null, one value at every element.
struct KernelOperand {
    const double* values = nullptr;
    double value = 0;
};
// out[i] = a[i] op b[i] with either side a literal; the same bits as the array form given arrays
// filled with the literal.
void binaryKernel(BinaryOp op, KernelOperand a, KernelOperand b, double* out, std::int64_t count,
                  KernelPath path = KernelPath::Auto);

// One element-wise pass over elements from..to-1; the operands and out point at element 0.
// A pass whose result only later passes of the same run read may keep it in a slot of scratch
// space instead of `out` (outSlot >= 0), and a pass may read an operand from such a slot (aSlot,
// bSlot >= 0, in place of its values): a slot holds one stretch of elements, the current one.
struct KernelPass {
    BinaryOp op = BinaryOp::Add;
    KernelOperand a, b;
    double* out = nullptr;
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::int32_t outSlot = -1;
    std::int32_t aSlot = -1;
    std::int32_t bSlot = -1;
    // A pass that is not element-wise at every bar (a call's pass that keeps NaN before its first
    // valid bar) keeps its own first element when its tree widens the others.
    bool keepsFrom = false;
};
// Runs the passes in order over one stretch of `stretch` elements after another, every pass over a
// stretch before the next stretch: what one pass writes, a later one reads while it is still in the
// cache. A pass may read what an earlier one writes at the same elements.
// Passes with slots need `scratch`, room for `stretch` elements per slot they name.
void runPassesByStretch(const KernelPass* passes, std::size_t count, std::int64_t stretch,
                        KernelPath path = KernelPath::Auto, double* scratch = nullptr);
// The same passes over the elements from `at` to `stop` - 1 alone, one stretch (stop - at <= stretch)
// of the run above; slots are laid out for `stretch` elements.
void runPassesOver(const KernelPass* passes, std::size_t count, std::int64_t at, std::int64_t stop,
                   std::int64_t stretch, KernelPath path = KernelPath::Auto, double* scratch = nullptr);

void unaryKernel(UnaryOp op, const double* a, double* out, std::int64_t count, KernelPath path = KernelPath::Auto);

}  // namespace zrformula::kernels
