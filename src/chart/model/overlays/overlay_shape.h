#pragma once
// ZROverlayShape: the base of every drawing tool laid over a price chart (lines, boxes, markers, texts,
// Fibonacci and Elliott figures, anchored VWAP, volume profiles). A drawing is an ordered list of
// anchors (bar time in seconds, price) plus its style; pixel positions are recomputed from the anchors
// at every render and kept in `pixelCache` (or a tool's own vector) for the hit tests and handle picks
// that follow, which convert nothing. The saved form is a JSON object of the style keys and
// "pointsList" (toJson / fromJson); the factories are in overlay_shape_factory.h.
//
// Colours are 0x00BBGGRR. Everything runs on the chart pane's UI thread with the chart model's series
// mutex held by the caller while drawings are created, moved or saved.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/d2d_types.h"

namespace Json {
class Value;
}
namespace chart::engine {
class ZRXYPlot;
struct TickColumnLayout;
}  // namespace chart::engine
namespace platform::gfx {
class TextFormat;
}
namespace ui::controls {
struct PropertyGridItem;
}

namespace tillerbay {

class D3DWindowContext;
class OverlayChartModel;
class ZRBaseDataSerial;

using chart::engine::TickColumnLayout;
using chart::engine::ZRXYPlot;
using platform::gfx::PointF;
using platform::gfx::RectF;
using ui::controls::PropertyGridItem;

// An anchor: x the bar time in seconds since 1970 (a whole number), y a price.
struct OverlayPoint {
  double x = 0;
  double y = 0;
};

class ZROverlayShape {
 public:
  ZROverlayShape() = default;
  virtual ~ZROverlayShape();
  ZROverlayShape(const ZROverlayShape&) = delete;
  ZROverlayShape& operator=(const ZROverlayShape&) = delete;

  // The style rows of a property grid, appended to `rows`; the edited rows written back.
  virtual void getProperties(std::vector<PropertyGridItem>& rows) const;
  virtual void applyProperties(const std::vector<PropertyGridItem>& rows);
  // Anchors of the finished drawing (the pane places two for any count above 1).
  virtual int anchorCount() const { return 2; }
  virtual bool isPersistent() const { return true; }
  virtual void reservedHook() {}
  // Derived data after anchors were placed or moved.
  virtual void onPointChanged(const OverlayChartModel* /*model*/) {}
  // Dependent anchors from anchors 0 and 1 while anchor 1 is placed.
  virtual void completePoints() {}
  virtual bool isSequentialPlacement() const { return false; }
  virtual bool hasCornerHandles() const { return false; }
  virtual void pickHandle(PointF /*pixel*/) {}
  virtual void refreshData(D3DWindowContext* /*ctx*/, const RectF& /*area*/, ZRXYPlot* /*plot*/,
                           const ZRBaseDataSerial* /*firstSeries*/) {}
  virtual Json::Value toJson() const;
  // Throws the JSON library's error for a member of an unconvertible type.
  virtual void fromJson(const Json::Value& object);
  // The drawing on the intraday chart, x from its (time, x) table instead of the date axis.
  virtual void drawTimeMapped(D3DWindowContext* /*ctx*/, const TickColumnLayout& /*map*/, ZRXYPlot* /*plot*/) {}
  virtual bool hitTest(PointF pixel) = 0;
  virtual void render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* plot) = 0;

  int32_t shapeType = 0;
  int32_t editState = 0;  // 0 idle, 1 selected as a whole, 2 a handle active
  // What a hit test of the drawing list reads of every drawing, kept together at the front.
  bool isHidden = false;
  bool isExtendLeft = true;
  bool isExtendRight = true;
  int32_t activeHandle = -1;
  std::array<PointF, 5> pixelCache{};
  // Where the last render left everything the hit test can take, grown by the tolerance: the list
  // does not ask a drawing about a point outside it. Only tools that set it have one.
  bool hasHitBounds = false;
  RectF hitBounds{};
  int32_t plotIndex = 0;
  bool needsRefresh = true;
  ZRXYPlot* plot = nullptr;
  int32_t periodType = 16;
  int32_t endPointColor = 0x0000FF;
  int32_t lineColor = 0xFFFFFF;
  int32_t backgroundColor = 0;
  int32_t lineType = 0;
  int32_t lineWidth = 1;
  std::string shapeText;  // UTF-8
  int32_t textColor = 0x0000FF;
  bool showStartArrow = false;
  bool showEndArrow = false;
  bool showPriceLabel = false;
  bool showMidMark = false;
  int32_t textFontSize = 12;
  bool textBold = false;
  bool textItalic = false;
  int32_t textVAlign = 1;  // 0 top/above, 1 centre, 2 bottom/below
  int32_t textHAlign = 1;  // 0 left/start, 1 centre, 2 right/end
  int32_t fillColor = 0xF39621;
  int32_t fillAlpha = 20;
  bool showMidLine = false;
  int32_t markerSize = 10;
  bool isBehindChart = false;
  bool isLocked = false;
  std::vector<OverlayPoint> pointsList;
  PointF activeHandlePixel{};
  double priceTick = 1.0;

 protected:
  // Pixel point of anchor i on `plot`: the bar holding its time on the date axis (the last bar for a
  // time after it), its price on the value axis. NaN without a plot or axes.
  PointF anchorToPixel(size_t i, const RectF& area) const;
  // Cache 0, 1 = anchors 0, 1; 2 = where the ray from anchor 1 through 0 leaves the area, 3 = the ray
  // from 0 through 1. Nothing with fewer than two anchors.
  void updateLinePixelCache(const RectF& area);
  // 12-pixel squares in endPointColor on every anchor while selected.
  void drawAnchorHandles(D3DWindowContext* ctx, const RectF& area) const;
  void drawHandleSquare(D3DWindowContext* ctx, PointF p) const;
  // The drawing's text format, or the context's default one.
  const platform::gfx::TextFormat* textFormat(D3DWindowContext* ctx) const;
  void drawBoxText(D3DWindowContext* ctx, float left, float top, float right, float bottom) const;
  // The box corner of cache 0 and 1 under the mouse made the active handle; false when none is.
  bool pickBoxCorner(PointF p);
  // The first of the cache entries 0..count-1 within reach made the active handle; else editState 1.
  void pickCachedHandle(PointF p, int count);
  // The price at pixel y on the plot's value axis, printed for the price tick.
  std::string priceLabelAt(float y, const RectF& area) const;
  std::string formatPrice(double price) const;
  float strokeWidth() const { return lineWidth < 1 ? 1.0f : static_cast<float>(lineWidth); }
  float fillOpacity() const;  // fillAlpha clamped to 0..100, as a fraction
  // A point placed on the intraday chart: x from the time map, y from the value axis.
  PointF mapPoint(const TickColumnLayout& map, const OverlayPoint& anchor, ZRXYPlot* onPlot) const;
};

// Arrow head at `tip` pointing away from `from`: 10 pixels long, 10 wide, filled at opacity 1.
void drawArrowHead(D3DWindowContext* ctx, PointF from, PointF tip, int32_t colour);

// The process-wide text format of a size (clamped to 8..32), weight and style; made once and kept.
// Null without a context or its text factory.
const platform::gfx::TextFormat* shapeTextFormat(D3DWindowContext* ctx, int size, bool bold, bool italic);

// The horizontal and vertical alignment codes of the drawing primitives for a drawing's textHAlign and
// textVAlign placed at a point (0 start/above, 1 centre, 2 end/below).
int primitiveHAlign(int32_t textHAlign);
int primitiveVAlignAtPoint(int32_t textVAlign);

// The plot area of a time map.
RectF timeMapArea(const TickColumnLayout& map);

}  // namespace tillerbay
