#pragma once
// The bar renderers: candlesticks (rising red with a black body, falling green, flat bars a horizontal
// stroke; drawMode 1 draws a grey copy of another series over the base series' time span against an
// axis of its own) and the volume bars of the plot's main bar series. Both draw the bars of the pass
// only: the history pass leaves out the last bar, which the realtime pass draws.

#include <memory>

#include "chart/engine/render/bar_pass_cache.h"
#include "chart/engine/render/zr_render.h"

namespace chart::engine {

inline constexpr uint32_t kRiseColour = 0x3232FF;
inline constexpr uint32_t kFallColour = 0x35AC35;

// One candle at the slot of time t against a value axis.
void drawCandle(D3DWindowContext* ctx, platform::gfx::RectF dataRect, const ZRDateAxis& dates, const ZRValueAxis& values,
                int32_t edge, double t, double open, double high, double low, double close, int32_t half, uint32_t up,
                uint32_t down);

// The same at a given x (the left edge of the bar's slot).
void drawCandleAt(D3DWindowContext* ctx, platform::gfx::RectF dataRect, float x, const ZRValueAxis& values,
                  int32_t edge, double open, double high, double low, double close, int32_t half, uint32_t up,
                  uint32_t down);

class ZRCandlestickRenderer : public ZRRender {
 public:
  ZRCandlestickRenderer();
  ~ZRCandlestickRenderer() override;

  void prepare(D3DWindowContext* ctx, platform::gfx::RectF dataRect, const RendererPlot& plot,
               const ZRBaseDataSerial* series) override;
  void draw(D3DWindowContext* ctx, platform::gfx::RectF dataRect, const RendererPlot& plot, const ZRDateAxis& dateAxis,
            const ZRValueAxis& valueAxis, const ZRBaseDataSerial* series) override;
  void drawAligned(D3DWindowContext* ctx, platform::gfx::RectF dataRect, const RendererPlot& plot,
                   const ZRDateAxis& dateAxis, const ZRValueAxis& valueAxis, const ZRBaseDataSerial* baseSeries,
                   const ZRBaseDataSerial* series) override;
  void drawHook(D3DWindowContext*, platform::gfx::RectF, const RendererPlot&, const ZRDateAxis&, const ZRValueAxis&,
                const ZRBaseDataSerial*, const ZRBaseDataSerial*) override {}

  int32_t halfWidth = 1;
  std::unique_ptr<ZROHLCDataSerial> alignedBars;
  std::unique_ptr<ZRValueAxis> alignedAxis;
  // The history pass's candles, queued again while the view and the bars are unchanged.
  BarPassCache historyCache;
};

class ZRCandleVolumeRender : public ZRRender {
 public:
  void prepare(D3DWindowContext* ctx, platform::gfx::RectF dataRect, const RendererPlot& plot,
               const ZRBaseDataSerial* series) override;
  void draw(D3DWindowContext* ctx, platform::gfx::RectF dataRect, const RendererPlot& plot, const ZRDateAxis& dateAxis,
            const ZRValueAxis& valueAxis, const ZRBaseDataSerial* series) override;
  void drawAligned(D3DWindowContext*, platform::gfx::RectF, const RendererPlot&, const ZRDateAxis&, const ZRValueAxis&,
                   const ZRBaseDataSerial*, const ZRBaseDataSerial*) override {}
  void drawHook(D3DWindowContext*, platform::gfx::RectF, const RendererPlot&, const ZRDateAxis&, const ZRValueAxis&,
                const ZRBaseDataSerial*, const ZRBaseDataSerial*) override {}

  // The history pass's bars, queued again while the view and the bars are unchanged.
  BarPassCache historyCache;
};

}  // namespace chart::engine
