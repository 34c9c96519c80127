#pragma once
// The Fibonacci tools (retracement 31, trend extension 32, speed resistance fan 33) and the Elliott
// wave tools (impulse 34, correction 35, triangle 36, double 37 and triple combination 38). Each keeps
// the pixel geometry of its last render in a vector of its own, which the hit test reads; the vectors
// are not saved.

#include <array>
#include <vector>

#include "chart/model/overlays/overlay_shape.h"

namespace tillerbay {

struct PixelSegment {
  PointF a, b;
};

class ZROverlayShapeFibonacci : public ZROverlayShape {
 public:
  ~ZROverlayShapeFibonacci() override;
  int anchorCount() const override { return shapeType == 32 ? 3 : 2; }
  // Extension only: anchor 2 = (anchor 1's time, a 38.2 % pull-back of the first move).
  void completePoints() override;
  void pickHandle(PointF pixel) override { pickCachedHandle(pixel, anchorCount()); }
  void drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) override;
  bool hitTest(PointF pixel) override;
  void render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) override;

  // The level fractions of the tool, in drawing order.
  std::vector<double> levels() const;
  // The price of a level of a retracement or an extension.
  double levelPrice(double level) const;

  std::vector<PixelSegment> levelSegments;  // every line of the last render

 private:
  // Levels, fan or move lines through pixel anchors; segments stored when `store`.
  void drawFigure(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot, const PointF* p, bool store,
                  bool timeMapped);
};

class ZROverlayShapeElliott : public ZROverlayShape {
 public:
  ~ZROverlayShapeElliott() override;
  int anchorCount() const override { return shapeType == 35 || shapeType == 37 ? 4 : 6; }
  bool isSequentialPlacement() const override { return true; }
  void pickHandle(PointF pixel) override;
  void drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) override;
  bool hitTest(PointF pixel) override;
  void render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) override;

  // The label of wave point i ("0", "1" ... or "0", "A" ...); empty beyond the tool's count.
  const char* waveLabel(size_t i) const;
  // The label of point i stands above it (a top) rather than below.
  static bool labelAbove(const std::vector<PointF>& points, size_t i);

  std::vector<PointF> wavePixels;  // the drawn anchors of the last render

 private:
  void drawLabels(D3DWindowContext* ctx, const std::vector<PointF>& points, const RectF* onlyWithin) const;
};

}  // namespace tillerbay
