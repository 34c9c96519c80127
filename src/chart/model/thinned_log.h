#pragma once
// Frequent diagnostics of the chart model are printed at their 1st, 2nd, 4th, 8th ... occurrence.

#include <cstdint>

namespace chart::model {

inline bool printedOccurrence(uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

}  // namespace chart::model
