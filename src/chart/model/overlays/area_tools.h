#pragma once
// The area tools: the rectangle and the horizontal and vertical highlight bands (codes 17, 21, 22),
// the ellipse (18), the triangle (19) and the parallel channel (20). They keep their pixel points in
// `pixelCache`; outlines hit, insides do not.

#include "chart/model/overlays/overlay_shape.h"

namespace tillerbay {

class ZROverlayShapeRect : public ZROverlayShape {
 public:
  int anchorCount() const override { return shapeType == 17 ? 4 : 2; }
  bool hasCornerHandles() const override { return shapeType == 17; }
  void pickHandle(PointF pixel) override;
  void drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) override;
  bool hitTest(PointF pixel) override;
  void render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) override;

 private:
  // The box of two pixel points (bands spanning `area` in their free direction).
  RectF boxOf(PointF p0, PointF p1, const RectF& area) const;
  void drawBox(D3DWindowContext* ctx, const RectF& box) const;
};

class ZROverlayShapeEllipse : public ZROverlayShape {
 public:
  int anchorCount() const override { return 4; }
  bool hasCornerHandles() const override { return true; }
  void pickHandle(PointF pixel) override;
  void drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) override;
  bool hitTest(PointF pixel) override;
  void render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) override;

 private:
  void drawEllipse(D3DWindowContext* ctx, const RectF& box) const;
};

class ZROverlayShapeTriangle : public ZROverlayShape {
 public:
  int anchorCount() const override { return 3; }
  // Anchor 2 = (anchor 0's time, anchor 1's price): a right angle to start from.
  void completePoints() override;
  void pickHandle(PointF pixel) override { pickCachedHandle(pixel, 3); }
  void drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) override;
  bool hitTest(PointF pixel) override;
  void render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) override;

 private:
  void drawTriangle(D3DWindowContext* ctx, const PointF (&corners)[3]) const;
};

class ZROverlayShapeChannel : public ZROverlayShape {
 public:
  int anchorCount() const override { return 3; }
  // Anchor 2 = (anchor 0's time, anchor 0's price less the first line's rise, or 1 % of the price
  // when the line is flat): the parallel line's start.
  void completePoints() override;
  void pickHandle(PointF pixel) override { pickCachedHandle(pixel, 3); }
  void drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) override;
  bool hitTest(PointF pixel) override;
  void render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) override;

 private:
  void drawChannel(D3DWindowContext* ctx, const PointF (&corners)[4]) const;
};

// The intersection of two rectangles; false when it is empty.
bool intersectRect(const RectF& a, const RectF& b, RectF* out);

}  // namespace tillerbay
