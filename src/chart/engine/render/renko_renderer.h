#pragma once
// The Renko renderer: with the chart's bars shown, the plain bars and over them each brick spanning the
// bars from the one after the previous brick to its own, half transparent; without them, the brick
// series itself, one brick per slot, coloured by its direction. UI thread only.

#include <memory>

#include "chart/engine/render/indicator_line_renderers.h"
#include "chart/engine/series/zr_base_data_serial.h"

namespace chart::engine {

class ZRRenkoRender : public ZRIndicatorRender {
 public:
  void draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
            const ZRValueAxis& values, const ZRBaseDataSerial* series) override;

  std::weak_ptr<const RenkoStudy> study;
  bool showBars = false;
  // The chart's bars under the bricks (a ZROHLCDataSerial), not owned: released, they draw nothing.
  tillerbay::SeriesRef baseBars;

 private:
  void drawBars(D3DWindowContext* ctx, const platform::gfx::RectF& rect, int32_t edge, const ZRDateAxis& dates,
                const ZRValueAxis& values, const tillerbay::ZROHLCDataSerial& bars, float f) const;
  void drawSpanningBricks(D3DWindowContext* ctx, const platform::gfx::RectF& rect, int32_t edge,
                          const ZRDateAxis& dates, const ZRValueAxis& values, const tillerbay::ZROHLCDataSerial& bars,
                          const RenkoStudy& renko, const tillerbay::ZROHLCDataSerial& base) const;
  void drawBrickSlots(D3DWindowContext* ctx, const platform::gfx::RectF& rect, int32_t edge, const ZRDateAxis& dates,
                      const ZRValueAxis& values, const tillerbay::ZROHLCDataSerial& bricks, const RenkoStudy* renko,
                      float f) const;
};

}  // namespace chart::engine
