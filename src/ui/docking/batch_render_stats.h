#pragma once
// The batch-rendering statistics of the chart compositor, process-wide: what the last frame drew
// (primitives handed in, Direct2D draw calls made), the last, smoothed and peak frame times, the frames
// sampled and the accumulators behind them, and the batching switch (on at start). The compositor
// records its frames here; the performance pane shows them, flips the switch and zeroes them. UI thread.

#include <cstdint>
#include <string>

namespace ui::docking {

struct BatchRenderStats {
    uint32_t lastPrimitives = 0;
    uint32_t lastDrawCalls = 0;
    double lastFrameMs = 0.0;
    double emaFrameMs = 0.0;
    double peakFrameMs = 0.0;
    uint64_t sampledFrames = 0;
    uint64_t totalPrimitives = 0;
    uint64_t totalDrawCalls = 0;
    double totalFrameMs = 0.0;
    uint64_t batchedFrames = 0;
};

BatchRenderStats& batchRenderStats();
bool& batchRenderingOn();

// Records one frame: its primitives, draw calls and time (the smoothed time moves an eighth of the way).
void recordBatchRenderFrame(uint32_t primitives, uint32_t drawCalls, double frameMs);
// Flips the switch and zeroes the statistics; the new state.
bool toggleBatchRendering();

// The statistics line (GBK) and the switch's line after a toggle.
std::string batchRenderStatsNotice();
std::string batchRenderToggleNotice(bool nowOn);

}  // namespace ui::docking
