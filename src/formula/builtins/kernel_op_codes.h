#pragma once
// The codes of the element-wise operations the kernels run, shared by the kernels' entry points and
// the one-element forms of their loops.

#include <cstdint>

namespace zrformula::kernels {

// The operator sub-codes (0 to 12) of the operator handler, then MAX and MIN, then ABS of the first
// input (the second is not read).
enum class BinaryOp : int32_t {
    Add = 0,
    Subtract = 1,
    Multiply = 2,
    Divide = 3,
    And = 4,
    Or = 5,
    Remainder = 6,
    Equal = 7,
    NotEqual = 8,
    GreaterEqual = 9,
    LessEqual = 10,
    Less = 11,
    Greater = 12,
    Maximum = 13,
    Minimum = 14,
    Absolute = 15,
    // The first input as it is (the second is not read). In a pass, REF of a fixed offset: the
    // input (a series, not a slot) is read b.value elements back, and the elements before a.value
    // are NaN; both whole numbers.
    Copy = 16,
};

}  // namespace zrformula::kernels
