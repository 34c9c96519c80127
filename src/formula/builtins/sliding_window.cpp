/*
 * Reads the first bar's length, then scans the later bars for a change unless a literal settles
 * it.
 */
#include "formula/builtins/sliding_window.h"

#include "formula/builtins/literal_series.h"

namespace zrformula {

bool constantLength(const tillerbay::ZRXYDataSeries& len, int32_t from, int32_t n, int32_t& length) {
    if (from >= n) return false;
    length = truncatedAt(len, from);
    // A literal shorter than n reads 0 past its end, so it still needs the scan.
    if (n <= len.count() && asLiteral(len)) return true;  // one value at every bar
    for (int32_t i = from + 1; i < n; ++i)
        if (truncatedAt(len, i) != length) return false;
    return true;
}

}  // namespace zrformula
