#pragma once
// The annotation tools: the five markers (codes 23-27), the text and the comment (5, 28), the callout
// (29) and the price label (30). One anchor each but the callout, whose anchor 0 is the point it shows
// and anchor 1 the centre of its box. Boxes and markers hit inside (bounds included).

#include <string>

#include "chart/model/overlays/overlay_shape.h"

namespace tillerbay {

class ZROverlayShapeMarker : public ZROverlayShape {
 public:
  int anchorCount() const override { return 1; }
  void pickHandle(PointF) override { editState = 1; }
  void drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) override;
  bool hitTest(PointF pixel) override;
  void render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) override;

  // markerSize clamped to 6..30, halved.
  float halfSize() const;

 private:
  void drawMarker(D3DWindowContext* ctx, PointF centre) const;
};

class ZROverlayShapeText : public ZROverlayShape {
 public:
  int anchorCount() const override { return 1; }
  void pickHandle(PointF) override { editState = 1; }
  void drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) override;
  bool hitTest(PointF pixel) override;
  void render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) override;

  // shapeText, or "文本" when it is empty.
  std::string shownText() const;

 private:
  // Draws the text at `anchor` by the alignments; its rectangle.
  RectF drawText(D3DWindowContext* ctx, PointF anchor);
};

class ZROverlayShapeCallout : public ZROverlayShape {
 public:
  void pickHandle(PointF pixel) override;
  void drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) override;
  bool hitTest(PointF pixel) override;
  void render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) override;

  // shapeText, or "标注" when it is empty.
  std::string shownText() const;

 private:
  // Box and pointer for the target and the box centre; the box is returned.
  RectF drawCallout(D3DWindowContext* ctx, PointF target, PointF centre) const;
};

class ZROverlayShapePriceLabel : public ZROverlayShape {
 public:
  int anchorCount() const override { return 1; }
  void pickHandle(PointF) override { editState = 1; }
  void drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) override;
  bool hitTest(PointF pixel) override;
  void render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) override;

 private:
  RectF drawLabel(D3DWindowContext* ctx, PointF at) const;
};

// p inside the rectangle of cache 0 and 1, bounds included; false when both entries are NaN.
bool insideCachedBox(const ZROverlayShape& shape, PointF p);

}  // namespace tillerbay
