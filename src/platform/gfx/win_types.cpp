/*
 * Scales integers by a ratio and combines or tests integer rectangles, using a 64-bit product for
 * the ratio and an all-zero RECT for every empty result.
 */
#include "platform/gfx/win_types.h"

#include <algorithm>
#include <cstdlib>

namespace platform::gfx {

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const int64_t p = static_cast<int64_t>(a) * b;
    const bool negative = (p < 0) != (c < 0);
    const int64_t ap = std::llabs(p), ac = std::llabs(static_cast<int64_t>(c));
    // Rounds on magnitudes because integer division drops the fraction: MulDiv(-5, 1, 2) computes
    // (5 + 1) / 2 = 3, then returns -3.
    const int64_t q = (ap + ac / 2) / ac;
    return static_cast<int>(negative ? -q : q);
}

bool IntersectRect(RECT* out, const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (IsRectEmpty(r)) r = RECT{};
    // Written from a local once both inputs are read, so out may point at a or b.
    if (out != nullptr) *out = r;
    return !IsRectEmpty(r);
}

bool UnionRect(RECT* out, const RECT& a, const RECT& b) {
    RECT r;
    // An empty side is ignored, so its coordinates cannot stretch the union.
    if (IsRectEmpty(a)) r = b;
    else if (IsRectEmpty(b)) r = a;
    else r = RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
    if (IsRectEmpty(r)) r = RECT{};
    if (out != nullptr) *out = r;
    return !IsRectEmpty(r);
}

bool PtInRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace platform::gfx
