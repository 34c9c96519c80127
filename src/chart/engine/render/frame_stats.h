#pragma once
// The process-wide frame statistics of the chart drawing: the eight per-frame counters raised by the
// line batch and glyph atlas flushes, and the totals, times and averages the layer compositor records
// per frame. UI thread only (plain increments).

#include <cstdint>

namespace tillerbay {

struct FrameStats {
    std::int32_t batchedRects = 0;
    std::int32_t polylinePoints = 0;
    std::int32_t polylines = 0;
    std::int32_t diagonalLines = 0;
    std::int32_t diagonalColourGroups = 0;  // not part of the totals
    std::int32_t glyphSprites = 0;
    std::int32_t rectSpriteDraws = 0;
    std::int32_t glyphSpriteDraws = 0;
    std::int32_t lastPrimitives = 0;
    std::int32_t lastDrawCalls = 0;
    double lastFrameMs = 0;
    double averageFrameMs = 0;
    double maxFrameMs = 0;
    std::uint64_t frameCount = 0;

    void zeroFrameCounters() noexcept;
    // batchedRects + polylinePoints + diagonalLines + glyphSprites, and the draw calls.
    std::int32_t primitives() const noexcept { return batchedRects + polylinePoints + diagonalLines + glyphSprites; }
    std::int32_t drawCalls() const noexcept { return polylines + diagonalLines + rectSpriteDraws + glyphSpriteDraws; }
};

FrameStats& frameStats();

}  // namespace tillerbay
