#pragma once
// The volume-profile drawing tools: code 9, a box spanned by two anchors (its time and price range);
// code 39, a fixed time range between two anchors over the price range of its bars; code 40, anchored
// at one bar and running to the last bar. The levels are counted over the chart model's five-second
// bars (charts below one minute) or one-minute bars, and rebuilt by onPointChanged; a profile ending on
// the last bar follows new bars. Only the box's edges and corners hit.

#include <cstdint>
#include <memory>
#include <vector>

#include "chart/engine/series/zr_base_data_serial.h"
#include "chart/model/overlays/overlay_shape.h"
#include "chart/model/overlays/volume_profile_core.h"

namespace tillerbay {

class ZROHLCDataSerial;

class ZROverlayShapeVolumeProfile : public ZROverlayShape {
 public:
  explicit ZROverlayShapeVolumeProfile(int32_t code);
  ~ZROverlayShapeVolumeProfile() override;

  // The profile draws in its own colours: of the style rows only its drawing pass applies to it.
  void getProperties(std::vector<PropertyGridItem>& rows) const override;
  void applyProperties(const std::vector<PropertyGridItem>& rows) override;
  int anchorCount() const override { return shapeType == 40 ? 1 : 4; }
  bool hasCornerHandles() const override { return shapeType != 40; }
  void onPointChanged(const OverlayChartModel* model) override;
  void pickHandle(PointF pixel) override;
  void refreshData(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot, const ZRBaseDataSerial* first) override;
  void drawTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) override;
  bool hitTest(PointF pixel) override;
  void render(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot) override;

  int32_t profileBox[4] = {};  // left, top, right, bottom of the last render
  bool followsLastBar = false;
  // Set while the statistics bars were missing at the last build: the next new bar builds it again.
  bool awaitsStatistics = false;
  int32_t barsBeforeLast = 0;
  // The bars the profile follows, not owned: once the model has replaced them it follows none.
  tillerbay::SeriesRef anchorSeries;
  int32_t anchorSeriesPeriod = -1;
  std::unique_ptr<VolumeProfileCore> core;

 private:
  // Which corner square of the box holds p: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right; -1.
  int cornerAt(PointF p) const;
  void drawProfile(D3DWindowContext* ctx, const RectF& box, const float* levelY, double halfPixels) const;
};

}  // namespace tillerbay
