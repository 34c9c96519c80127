#pragma once
// IChartElement: one kind of content of an XY plot (axes, grid, border, title, legend, series passes,
// price lines, markers, overlays). Elements keep no drawing state: they read the plot they belong to and
// draw through it. The plot draws the elements of one compositor layer (1 "backgound_k", 2
// "realtime_k") in ascending (layer, z-order), creation order breaking ties; after every element the
// line batch is held (drawn before anything else reaches the target, or with the next element's queue
// where that gives the same pixels), and flushed after the last. UI thread only.

#include <cstdint>

#include "platform/gfx/d2d_types.h"

namespace tillerbay {
class D3DWindowContext;
class LineBatch;
}  // namespace tillerbay

namespace chart::engine {

class ZRXYPlot;

struct ChartElementDrawContext {
  tillerbay::D3DWindowContext* context = nullptr;
  platform::gfx::RectF area{};      // the plot's inner rectangle
  platform::gfx::RectF dataRect{};  // area less the right spaces
  int32_t layerKey = 0;
  bool isPricePlot = false;
  ZRXYPlot* plot = nullptr;
  tillerbay::LineBatch* lineBatch = nullptr;
};

struct ChartElementHit {
  int32_t index = -1;
  int32_t part = 0;
  int32_t kind = 0;  // 1 contract strategy, 2 trigger line, 3 overlay shape, 4 contract auto-trade, 5 spread tier
};

// A drag handed to the element hit at its press: the press point, the mouse buttons held (0x1 left,
// 0x10 middle), the move in whole bars and in price since the press, the move in pixels, and the item
// the hit test reported.
struct ChartElementDrag {
  float pressX = 0, pressY = 0;
  int32_t buttons = 0;
  float barOffset = 0, priceOffset = 0;
  float unused[2] = {};
  float pixelOffsetX = 0, pixelOffsetY = 0;
  int32_t hitItem = -1;
};

class IChartElement {
 public:
  virtual ~IChartElement() = default;
  virtual const char* id() const = 0;
  virtual int32_t layerKey() const = 0;
  virtual int32_t zOrder() const = 0;
  virtual bool isEnabled() const { return true; }
  virtual void draw(ChartElementDrawContext& dc) = 0;
  virtual bool hitTest(float, float, ChartElementHit*) { return false; }
  virtual bool onMouse(const void*) { return false; }
  // True when the element took the drag.
  virtual bool drag(const ChartElementDrag&) { return false; }
};

}  // namespace chart::engine
