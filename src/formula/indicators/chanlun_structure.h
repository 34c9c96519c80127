#pragma once
// The working steps of the swing-structure core over the bars' highs and lows as floats: inclusion
// merging with fractals, swing and stroke marks (chanlun_strokes.cpp), segment marks and pivot zones
// (chanlun_segments.cpp). Marks are +1 (top), -1 (bottom) or 0, one per bar.

#include <cstdint>
#include <vector>

namespace tillerbay::chanlun {

using Marks = std::vector<int32_t>;

struct Prices {
    std::vector<float> high;
    std::vector<float> low;
    int32_t count() const { return static_cast<int32_t>(high.size()); }
};

struct MergedBar {
    int32_t pos = -1;
    int32_t first = 0;
    int32_t last = 0;
    int32_t hi = 0;  // raw bar of the highest high
    int32_t lo = 0;  // raw bar of the lowest low
    float high = 0;  // merged values under the inclusion rules
    float low = 0;
    float hh = 0;  // highest raw high, lowest raw low
    float ll = 0;
    int32_t dir = 0;   // +1 rising, -1 falling, 0 not yet known
    int32_t type = 0;  // +1 top, -1 bottom, 0 none
    float upper = 0;   // zone edges of a fractal
    float lower = 0;
};

struct Zone {
    int32_t start = 0;
    int32_t end = -1;
    float high = 0;
    float low = 0;
    float gg = 0;
    float dd = 0;
    float direction = 0;
    bool formed = false;
};

std::vector<MergedBar> mergeInclusiveBars(const Prices& p);
Marks swingMarks(const Prices& p, const std::vector<MergedBar>& merged);
Marks strokeMarks(const Prices& p, std::vector<MergedBar> merged);
// 1 when an unfilled gap lies between raw bars from and to, upward or downward.
int32_t hasUnfilledGap(const Prices& p, int32_t from, int32_t to, bool upward);

Marks segmentMarks(const Prices& p, const Marks& x);
std::vector<Zone> findPivotZones(const Prices& p, const Marks& y, const Marks& x);

}  // namespace tillerbay::chanlun
