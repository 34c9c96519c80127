#pragma once
// The drawings of the shown contract, in drawing order, as the chart model keeps them: the two render
// passes of the price plot (behind the series and in front of them), the press that selects the first
// drawing under the mouse, and the drag that moves it by whole bars and by price. Also the drawings on
// the intraday chart. The chart model owns one and points its plot-facing `overlays` at it. UI thread,
// under the model's series mutex.

#include <cstdint>
#include <memory>
#include <vector>

#include "chart/engine/plot/plot_chart_model.h"
#include "chart/model/overlays/overlay_shape.h"

namespace tillerbay {

class OverlayShapeList : public chart::engine::PlotOverlayList {
 public:
  static constexpr int32_t kMaxDragItem = 99;

  void renderOverlays(D3DWindowContext* ctx, const RectF& area, ZRXYPlot* onPlot, bool behind) override;
  int32_t hitTestOverlays(float x, float y, const RectF& plotRect) override;
  bool dragOverlay(const chart::engine::ChartElementDrag& drag, ZRXYPlot* onPlot) override;
  // Every drawing not hidden, on the depth column's table of tick times and x.
  void drawOverlaysTimeMapped(D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* onPlot) override;

  std::vector<std::unique_ptr<ZROverlayShape>> shapes;
  bool hideAll = false;      // the tool bar's "hide drawings"
  bool unselectable = false;  // the tool bar's "lock drawings"
  const OverlayChartModel* model = nullptr;  // handed to onPointChanged after a move
};

}  // namespace tillerbay
