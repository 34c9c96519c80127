#pragma once
// ZRRender: the series renderer interface. A plot keeps its series and, parallel to them, one renderer
// each; the render pass of the plot calls prepare when needsPrepare is set, then draw (drawMode 0),
// drawAligned (1) or drawHook (2), once on the history layer and once on the realtime layer. Renderers
// refer to the series handed to them for the call and keep none of them; the copies they make for
// aligned drawing are their own. UI thread only.
//
// The shared rules of the bar-drawing renderers live here too: the bar range of a pass (history:
// first .. last − 1, realtime: last alone) and the bar half width.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/d2d_resources.h"
#include "platform/gfx/d2d_types.h"
#include "platform/gfx/win_types.h"

namespace tillerbay {
class D3DWindowContext;
class ZRBaseDataSerial;
class ZROHLCDataSerial;
}  // namespace tillerbay

namespace chart::engine {

using tillerbay::D3DWindowContext;
using tillerbay::ZRBaseDataSerial;
using tillerbay::ZROHLCDataSerial;
class ZRDateAxis;
class ZRValueAxis;

// What a renderer reads of the plot it draws for.
class RendererPlot {
 public:
  virtual ~RendererPlot() = default;
  // True while the history layer is drawn, false on the realtime layer.
  virtual bool drawingLeftPass() const = 0;
  virtual int32_t valueAxisEdge() const = 0;
  virtual const ZROHLCDataSerial* mainSeries() const = 0;
  virtual const ZRValueAxis* plotValueAxis() const = 0;
  virtual const ZRDateAxis* plotDateAxis() const = 0;
};

class ZRRender {
 public:
  ZRRender() = default;
  virtual ~ZRRender() = default;
  ZRRender(const ZRRender&) = delete;
  ZRRender& operator=(const ZRRender&) = delete;

  virtual void prepare(D3DWindowContext* ctx, platform::gfx::RectF dataRect, const RendererPlot& plot,
                       const ZRBaseDataSerial* series) = 0;
  virtual void draw(D3DWindowContext* ctx, platform::gfx::RectF dataRect, const RendererPlot& plot,
                    const ZRDateAxis& dateAxis, const ZRValueAxis& valueAxis, const ZRBaseDataSerial* series) = 0;
  virtual void drawAligned(D3DWindowContext* ctx, platform::gfx::RectF dataRect, const RendererPlot& plot,
                           const ZRDateAxis& dateAxis, const ZRValueAxis& valueAxis,
                           const ZRBaseDataSerial* baseSeries, const ZRBaseDataSerial* series) = 0;
  virtual void drawHook(D3DWindowContext* ctx, platform::gfx::RectF dataRect, const RendererPlot& plot,
                        const ZRDateAxis& dateAxis, const ZRValueAxis& valueAxis, const ZRBaseDataSerial* baseSeries,
                        const ZRBaseDataSerial* series) = 0;

  void setName(const char* text);

  char name[32] = {};
  int32_t drawMode = 0;
  int32_t lineWidth = 1;
  int32_t dashStyle = 0;
  uint32_t color = 0xFFFFFF;
  std::shared_ptr<platform::gfx::StrokeStyle> strokeStyle;
  bool showInLegend = true;
  bool affectsRange = true;
  bool needsPrepare = true;
  std::string title;
  std::string periodSuffix;
  int32_t lineIndex = -1;
  bool isLastLine = false;
  bool hidden = false;
  int32_t periodCode = 0;
  double valueTickSize = 0;
};

// The calling protocol of one renderer for one layer: nothing when hidden or without bars; prepare
// when flagged; the drawing operation chosen by drawMode. The caller clips to the data rectangle when
// the renderer has a title.
void runRenderer(ZRRender& r, D3DWindowContext* ctx, platform::gfx::RectF dataRect, const RendererPlot& plot,
                 const ZRDateAxis& dateAxis, const ZRValueAxis& valueAxis, const ZRBaseDataSerial* baseSeries,
                 const ZRBaseDataSerial* series);

struct BarRange {
  int32_t from = 0, to = -1;  // inclusive; empty when to < from
};
// The bars of a pass: history first .. last − 1, realtime last.
BarRange passBarRange(const ZRDateAxis& dateAxis, bool historyPass);

// Half the body width of a bar: with n visible bars in the width W and the axis's blanks; at least 1,
// and 1 when no bar is visible.
int32_t barHalfWidth(const ZRDateAxis& dateAxis, platform::gfx::RectF dataRect);

// The renderer that draws nothing.
class ZRNoDrawRenderer : public ZRRender {
 public:
  void prepare(D3DWindowContext*, platform::gfx::RectF, const RendererPlot&, const ZRBaseDataSerial*) override {}
  void draw(D3DWindowContext*, platform::gfx::RectF, const RendererPlot&, const ZRDateAxis&, const ZRValueAxis&,
            const ZRBaseDataSerial*) override {}
  void drawAligned(D3DWindowContext*, platform::gfx::RectF, const RendererPlot&, const ZRDateAxis&, const ZRValueAxis&,
                   const ZRBaseDataSerial*, const ZRBaseDataSerial*) override {}
  void drawHook(D3DWindowContext*, platform::gfx::RectF, const RendererPlot&, const ZRDateAxis&, const ZRValueAxis&,
                const ZRBaseDataSerial*, const ZRBaseDataSerial*) override {}
};

}  // namespace chart::engine
