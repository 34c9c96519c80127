/*
 * Hands out the one process-wide statistics object and zeroes its per-frame counters, leaving the
 * recorded totals and timings untouched.
 */
#include "chart/engine/render/frame_stats.h"

namespace tillerbay {

void FrameStats::zeroFrameCounters() noexcept {
    batchedRects = polylinePoints = polylines = diagonalLines = diagonalColourGroups = 0;
    glyphSprites = rectSpriteDraws = glyphSpriteDraws = 0;
}

FrameStats& frameStats() {
    static FrameStats stats;
    return stats;
}

}  // namespace tillerbay
