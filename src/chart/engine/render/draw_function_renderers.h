#pragma once
// The renderers of a formula's drawing functions (a polyline through marked bars, a line from one
// condition to the next, texts, sticks, icons, numbers and numbered flags at a price) and of the STICK
// and COLORSTICK line styles. A bar is marked when its condition is a number above 0, its x lies in
// the data rectangle and its price is a number; only the bars of the pass are visited.

#include <memory>
#include <string>

#include "chart/engine/render/zr_render.h"

namespace tillerbay {
class ZRXYDataSeries;
}

namespace chart::engine {

using SharedXY = std::shared_ptr<const tillerbay::ZRXYDataSeries>;

// Sticks and line widths wider than this draw at it.
inline constexpr int32_t kMaxStrokeWidth = 20;

// The glyph of an icon type: the table entry of the type modulo 10, negative types folded in.
const char* drawIconGlyph(int32_t type);

class ZRXYDrawFunctionRenderer : public ZRRender {
 public:
  void prepare(D3DWindowContext*, platform::gfx::RectF, const RendererPlot&, const ZRBaseDataSerial*) override;
  void drawAligned(D3DWindowContext*, platform::gfx::RectF, const RendererPlot&, const ZRDateAxis&, const ZRValueAxis&,
                   const ZRBaseDataSerial*, const ZRBaseDataSerial*) override {}
  void drawHook(D3DWindowContext*, platform::gfx::RectF, const RendererPlot&, const ZRDateAxis&, const ZRValueAxis&,
                const ZRBaseDataSerial*, const ZRBaseDataSerial*) override {}

  SharedXY condSeries, cond2Series, priceSeries, price2Series;

 protected:
  struct Mark {
    int32_t bar;
    float x, y;
  };
  // Calls `f` for each marked bar of the pass.
  template <class F>
  void forEachMarked(platform::gfx::RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
                     const ZRValueAxis& values, F&& f) const;
};

#define KS_DRAW_FUNCTION_DRAW                                                                                       \
  void draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot, const ZRDateAxis& dates, \
            const ZRValueAxis& values, const ZRBaseDataSerial* series) override

class ZRXYDrawFunctionDrawPloylineRenderer : public ZRXYDrawFunctionRenderer {
 public:
  KS_DRAW_FUNCTION_DRAW;
};

class ZRXYDrawFunctionDrawLineRenderer : public ZRXYDrawFunctionRenderer {
 public:
  KS_DRAW_FUNCTION_DRAW;
  int32_t expand = 0;
};

class ZRXYDrawFunctionDrawtextRenderer : public ZRXYDrawFunctionRenderer {
 public:
  KS_DRAW_FUNCTION_DRAW;
  std::string text;  // UTF-8
};

class ZRXYDrawFunctionDrawSticklineRenderer : public ZRXYDrawFunctionRenderer {
 public:
  KS_DRAW_FUNCTION_DRAW;
  int32_t stickWidth = 1;
  int32_t empty = 0;
};

class ZRXYDrawFunctionDrawIconRenderer : public ZRXYDrawFunctionRenderer {
 public:
  KS_DRAW_FUNCTION_DRAW;
  int32_t iconType = 1;
};

class ZRXYDrawFunctionDrawNumberRenderer : public ZRXYDrawFunctionRenderer {
 public:
  KS_DRAW_FUNCTION_DRAW;
};

class ZRXYDrawFunctionDrawFlagRenderer : public ZRXYDrawFunctionRenderer {
 public:
  void prepare(D3DWindowContext*, platform::gfx::RectF, const RendererPlot&, const ZRBaseDataSerial*) override {}
  KS_DRAW_FUNCTION_DRAW;
  int32_t direction = 1;
};

#undef KS_DRAW_FUNCTION_DRAW

// A numbered flag below (direction 1, pointing up) or above a price; shared with the indicator renderers.
void drawNumberFlag(D3DWindowContext* ctx, float x, float y, int32_t number, int32_t direction, uint32_t colour,
                    uint32_t textColour, float opacity);

class ZRXYDrawFunctionSticklineRenderer : public ZRRender {
 public:
  void prepare(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot,
               const ZRBaseDataSerial* series) override;
  void draw(D3DWindowContext* ctx, platform::gfx::RectF rect, const RendererPlot& plot, const ZRDateAxis& dates,
            const ZRValueAxis& values, const ZRBaseDataSerial* series) override;
  void drawAligned(D3DWindowContext*, platform::gfx::RectF, const RendererPlot&, const ZRDateAxis&, const ZRValueAxis&,
                   const ZRBaseDataSerial*, const ZRBaseDataSerial*) override {}
  void drawHook(D3DWindowContext*, platform::gfx::RectF, const RendererPlot&, const ZRDateAxis&, const ZRValueAxis&,
                const ZRBaseDataSerial*, const ZRBaseDataSerial*) override {}

  bool autoWidth = false;
  int32_t fixedHalfWidth = 1;
  bool colorBySign = false;
  int32_t stickHalfWidth = 1;
};

}  // namespace chart::engine
