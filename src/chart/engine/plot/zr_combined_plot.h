#pragma once
// ZRCombinedDomainXYPlot: XY plots stacked top to bottom under one date axis. Heights are shared out by
// weight (each rounded on its own, the last taking the remainder so the areas cover the height
// exactly), every value axis ends at one common right edge, plot operations are forwarded to every
// sub-plot, and the boundary between two sub-plots can be dragged (no weight below 0.05). Owns its
// sub-plots. UI thread only.

#include <memory>
#include <vector>

#include "chart/engine/plot/zr_xy_plot.h"

namespace chart::engine {

class ZRCombinedDomainXYPlot : public ZRXYPlot {
 public:
  ZRCombinedDomainXYPlot();
  ~ZRCombinedDomainXYPlot() override;

  void setMousePosition(int32_t x, int32_t y) override;
  void setMouse(bool inside, double x, double y) override;
  void setCrosshairPoint(platform::gfx::PointF first, platform::gfx::PointF second) override;
  void setCrosshairVisible(bool visible) override;
  void setRenderersNeedPrepare(bool needs) override;
  void setRightSpaces(int32_t outer, int32_t inner) override;
  void drawAll(D3DWindowContext* ctx, const platform::gfx::RectF& rect, int32_t layerKey);

  void addSubplot(std::unique_ptr<ZRXYPlot> plot, double weight);
  // Detaches sub-plot index and hands it back; its weight and height go to the first sub-plot.
  std::unique_ptr<ZRXYPlot> removeSubplot(int32_t index);
  int32_t subplotIndexAt(platform::gfx::PointF point) const;
  ZRXYPlot* findSubplotAt(platform::gfx::PointF point) const;
  void moveSubplotDivider(int32_t index, double dy);
  AxisSpace calculateSubplotAreas(D3DWindowContext* ctx, const platform::gfx::RectF& rect);

  std::vector<std::unique_ptr<ZRXYPlot>> subplots;
  std::vector<platform::gfx::RectF> subplotAreas;
};

}  // namespace chart::engine
