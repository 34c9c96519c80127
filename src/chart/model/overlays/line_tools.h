#pragma once
// The line tools: the straight line, trend line, segment and ray (codes 1-4), the trend angle (41),
// the horizontal line, horizontal ray, vertical line and cross (13-16) and the free-hand brush (42).
// Each renders from its anchors into `pixelCache` (the brush into its own point vector), and its hit
// test and handle pick read what the last render left there.

#include <string>
#include <vector>

#include "chart/model/overlays/overlay_shape.h"

namespace tillerbay {

class ZROverlayShapeRayLine : public ZROverlayShape {
 public:
  void pickHandle(PointF pixel) override;
  void drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) override;
  bool hitTest(PointF pixel) override;
  void render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) override;
};

// A ray line that also prints its angle on the screen, positive for a line rising to the right.
class ZROverlayShapeTrendAngle : public ZROverlayShapeRayLine {
 public:
  void render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) override;
};

class ZROverlayShapeHVLine : public ZROverlayShape {
 public:
  int anchorCount() const override { return 1; }
  void pickHandle(PointF) override { editState = 1; }
  void drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) override;
  bool hitTest(PointF pixel) override;
  void render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) override;
};

class ZROverlayShapeBrush : public ZROverlayShape {
 public:
  ~ZROverlayShapeBrush() override;
  void pickHandle(PointF) override { editState = 1; }
  void drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) override;
  bool hitTest(PointF pixel) override;
  void render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) override;

  void refreshData(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot,
                   const ZRBaseDataSerial* firstSeries) override;

  // The stroke following the mouse at (bar time, price) while it is drawn: the last anchor's price is
  // replaced when it lies on the same bar and the price moved by less than two ticks, else an anchor
  // is appended. Only that anchor needs projecting again.
  void extendStroke(OverlayPoint at, double contractTick);
  // The anchors' pixels on `plot` over `area` into `strokePixels`: while the mapping stays as it was
  // at the last projection, only the anchors changed through extendStroke since then are mapped;
  // any other change of the mapping or of the anchors (a drag marks needsRefresh) maps them all.
  void projectStroke(const RectF& area);

  std::vector<PointF> strokePixels;  // the anchors' pixels at the last projection

 private:
  // What the anchor-to-pixel mapping depends on, sampled at the last projection.
  struct Mapping {
    const ZRXYPlot* plot = nullptr;
    const void* series = nullptr;
    const void* alignSeries = nullptr;
    int32_t seriesCount = -1, alignCount = -1, first = 0, last = 0, periodType = 0;
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    RectF area{};
    bool operator==(const Mapping&) const = default;
  };
  Mapping mappingNow(const RectF& area) const;

  Mapping projected_{};
  size_t staleFrom_ = 0;  // anchors from here on are not projected yet
};

// The angle of the line from p0 to p1 on the screen, "%.1f°", positive for a line rising to the right.
std::string trendAngleLabel(PointF p0, PointF p1);

// Text placed on a line from `start` to `end` by the drawing's alignments (start, midpoint or end;
// above, centred or below).
void drawTextOnLine(const ZROverlayShape& shape, D3DWindowContext* ctx, const platform::gfx::TextFormat* format,
                    PointF start, PointF end);

// A two-point polyline in the drawing's colour, width and dash style.
void drawShapePolyline(const ZROverlayShape& shape, D3DWindowContext* ctx, const PointF* points, int count);

// A segment clipped to the top and bottom of the area along its own direction; false when both ends
// lie above the top or both below the bottom.
bool clipSegmentVertically(PointF& a, PointF& b, const RectF& area);

}  // namespace tillerbay
