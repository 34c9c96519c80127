#include "ui/docking/batch_render_stats.h"

#include <algorithm>
#include <cstdio>

namespace ui::docking {

BatchRenderStats& batchRenderStats() {
    static BatchRenderStats stats;
    return stats;
}

bool& batchRenderingOn() {
    static bool on = true;
    return on;
}

void recordBatchRenderFrame(uint32_t primitives, uint32_t drawCalls, double frameMs) {
    BatchRenderStats& s = batchRenderStats();
    s.lastPrimitives = primitives;
    s.lastDrawCalls = drawCalls;
    s.lastFrameMs = frameMs;
    s.emaFrameMs = s.sampledFrames == 0 ? frameMs : s.emaFrameMs + (frameMs - s.emaFrameMs) / 8.0;
    s.peakFrameMs = std::max(s.peakFrameMs, frameMs);
    ++s.sampledFrames;
    s.totalPrimitives += primitives;
    s.totalDrawCalls += drawCalls;
    s.totalFrameMs += frameMs;
    if (batchRenderingOn()) ++s.batchedFrames;
}

bool toggleBatchRendering() {
    batchRenderingOn() = !batchRenderingOn();
    batchRenderStats() = BatchRenderStats{};
    return batchRenderingOn();
}

std::string batchRenderStatsNotice() {
    const BatchRenderStats& s = batchRenderStats();
    const double ratio = s.lastDrawCalls == 0 ? 0.0 : static_cast<double>(s.lastPrimitives) / s.lastDrawCalls;
    char buf[512];
    // "[批渲染] %s | 最近帧 图元%u→D2D%u 合并%.1fx | 帧时 last%.2f ema%.2f peak%.2f ms | 采样帧%llu",
    // "ON(攒批)" / "OFF(immediate基线)"
    std::snprintf(buf, sizeof buf,
                  "[\xC5\xFA\xE4\xD6\xC8\xBE] %s | \xD7\xEE\xBD\xFC\xD6\xA1 \xCD\xBC\xD4\xAA%u\xA1\xFA"
                  "D2D%u \xBA\xCF\xB2\xA2%.1fx | \xD6\xA1\xCA\xB1 last%.2f ema%.2f peak%.2f ms | "
                  "\xB2\xC9\xD1\xF9\xD6\xA1%llu",
                  batchRenderingOn() ? "ON(\xD4\xDC\xC5\xFA)" : "OFF(immediate\xBB\xF9\xCF\xDF)", s.lastPrimitives,
                  s.lastDrawCalls, ratio, s.lastFrameMs, s.emaFrameMs, s.peakFrameMs,
                  static_cast<unsigned long long>(s.sampledFrames));
    return buf;
}

std::string batchRenderToggleNotice(bool nowOn) {
    char buf[512];
    // "[批渲染] 开关 → %s, 统计已重置(缩放重负载图表采样后再点'批渲染统计'对比 ema/peak)",
    // "ON(攒批)" / "OFF(全immediate基线)"
    std::snprintf(buf, sizeof buf,
                  "[\xC5\xFA\xE4\xD6\xC8\xBE] \xBF\xAA\xB9\xD8 \xA1\xFA %s, \xCD\xB3\xBC\xC6\xD2\xD1\xD6\xD8\xD6\xC3"
                  "(\xCB\xF5\xB7\xC5\xD6\xD8\xB8\xBA\xD4\xD8\xCD\xBC\xB1\xED\xB2\xC9\xD1\xF9\xBA\xF3\xD4\xD9\xB5\xE3"
                  "'\xC5\xFA\xE4\xD6\xC8\xBE\xCD\xB3\xBC\xC6'\xB6\xD4\xB1\xC8 ema/peak)",
                  nowOn ? "ON(\xD4\xDC\xC5\xFA)" : "OFF(\xC8\xAB" "immediate\xBB\xF9\xCF\xDF)");
    return buf;
}

}  // namespace ui::docking
