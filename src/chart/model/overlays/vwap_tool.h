#pragma once
// The anchored VWAP drawing tool (code 11): the volume-weighted average of the display bars' mid prices
// from the bar of anchor 0 to the bar of anchor 1 (or to the last bar, which it then follows), with up
// to three bands at whole multiples of the volume-weighted deviation. The series are the study's
// (formula/studies/anchored_vwap.h); the tool only anchors and draws them. Its handles are the first
// and last drawn points of the line; the line between them does not hit.

#include <array>
#include <vector>

#include "chart/model/overlays/overlay_shape.h"
#include "formula/studies/anchored_vwap.h"

namespace tillerbay {

class ZROverlayShapeVWAP : public ZROverlayShape {
 public:
  ZROverlayShapeVWAP();
  ~ZROverlayShapeVWAP() override;

  void getProperties(std::vector<PropertyGridItem>& rows) const override;
  void applyProperties(const std::vector<PropertyGridItem>& rows) override;
  void onPointChanged(const OverlayChartModel* model) override;
  void pickHandle(PointF pixel) override;
  void refreshData(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot, const ZRBaseDataSerial* first) override;
  Json::Value toJson() const override;
  void fromJson(const Json::Value& object) override;
  void drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) override;
  bool hitTest(PointF pixel) override;
  void render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) override;

  AnchoredVwapState vwapSeriesSet;
  PointF lineStartPixel{}, lineEndPixel{};
  bool extendsToLastBar = false;
  std::array<bool, 3> showBand{false, false, false};
  std::array<int32_t, 3> bandMult{1, 2, 3};
  std::array<int32_t, 3> bandColor{0xFF8C50, 0xC8B43C, 0xDC6E96};
  bool bandFill = false;
  int32_t bandFillAlpha = 10;
  std::vector<PointF> linePixels;

 private:
  bool hasSeries() const;
  // Bands and line over the points whose pixel x `xOf` gives (NaN skips a point); the last drawn point.
  template <class XOf>
  bool drawSeries(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot, XOf xOf, bool wholePixels,
                  std::vector<PointF>& line);
};

}  // namespace tillerbay
