#pragma once
// ZRXYPlot: one rectangular chart panel: a value axis, a date axis, parallel lists of (series, renderer)
// and the thirty chart elements that draw everything on it. The plot lays out its rectangles (the axis
// space taken from the plot rectangle, edges rounded up to whole pixels, then the two right spaces),
// computes the value range its axis auto-ranges over and draws the elements of one layer at a time.
// Series and the chart model are not owned; renderers, axes and elements are. An exception thrown by
// an element's drawing is caught, traced (rate-limited) and the element skipped; the batches are
// flushed after every element whatever happens. UI thread only.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "chart/engine/axes/zr_date_axis.h"
#include "chart/engine/axes/zr_value_axis.h"
#include "chart/engine/plot/chart_element.h"
#include "chart/engine/plot/plot_chart_model.h"
#include "chart/engine/render/zr_render.h"
#include "chart/engine/series/zr_base_data_serial.h"
#include "shared/records/qk_tick.h"

namespace chart::engine {

class ZRCombinedDomainXYPlot;

// One indicator row below the contract rows, with its four icon buttons (hide, settings, more, trash).
struct IndicatorRow {
  int32_t rect[4] = {};
  std::string name;
  bool hidden = false;
  int32_t icons[4][4] = {};
};

// One row of the contract block below the legend: a plain contract or one leg.
struct ContractRow {
  int32_t y = 0, height = 0, endX = 0, counterStartX = 0, counterEndX = 0;
  char code[33] = {};
  double multiplier = 0, minTick = 0;
  int32_t expiryDate = 0;
  bool marginIconShown = false;
};

struct PlotValueRange {
  double min = 0, max = 0;  // (0, 0): empty
};


class ZRXYPlot : public RendererPlot, public AxisOwner {
 public:
  ZRXYPlot();
  ZRXYPlot(const char* name, const ZRBaseDataSerial* series, std::unique_ptr<ZRValueAxis> valueAxis,
           std::unique_ptr<ZRDateAxis> dateAxis, std::unique_ptr<ZRRender> renderer);
  ~ZRXYPlot() override;
  ZRXYPlot(const ZRXYPlot&) = delete;
  ZRXYPlot& operator=(const ZRXYPlot&) = delete;

  virtual void setMousePosition(int32_t x, int32_t y);
  virtual void setMouse(bool inside, double x, double y);
  virtual void setCrosshairPoint(platform::gfx::PointF first, platform::gfx::PointF second);
  virtual void setCrosshairVisible(bool visible);
  virtual void setRenderersNeedPrepare(bool needs);
  virtual void setRightSpaces(int32_t outer, int32_t inner);
  virtual void draw(D3DWindowContext* ctx, const platform::gfx::RectF& rect, int32_t layerKey);

  void addRenderer(const ZRBaseDataSerial* series, std::unique_ptr<ZRRender> renderer);
  void removeRenderer(const char* rendererName);
  void addElement(std::unique_ptr<IChartElement> element);
  PlotValueRange calculateValueRange() const;
  AxisSpace calculateAxisSpace(D3DWindowContext* ctx) const;
  void setName(const char* text);

  // Painters the elements call.
  void drawRendererPass(D3DWindowContext* ctx, platform::gfx::RectF dataRect, size_t index);
  void drawValueRangeLabels(D3DWindowContext* ctx, platform::gfx::RectF dataRect);

  // RendererPlot and AxisOwner.
  bool drawingLeftPass() const override { return drawingLeftPassFlag; }
  int32_t valueAxisEdge() const override { return valueEdge; }
  const ZROHLCDataSerial* mainSeries() const override;
  const ZRValueAxis* plotValueAxis() const override { return valueAxis.get(); }
  const ZRDateAxis* plotDateAxis() const override { return dateAxis.get(); }
  bool visibleValueRange(double* min, double* max) const override;
  const ZRDateAxis* ownerDateAxis() const override { return dateAxis.get(); }

  const std::vector<std::unique_ptr<IChartElement>>& elementList() const { return elements_; }
  // Elements whose drawing threw, traced at most 20 times.
  int32_t elementFailures() const { return elementFailures_; }

  char priceFormat[16] = {};
  std::string name;
  int32_t fontSlot = -1;
  bool showTitle = true;
  bool showGrid = true;
  bool reverseSeriesOrder = false;
  bool showLegend = true;
  bool showValueRange = false;
  float rightSpaceOuter = 0;
  float rightSpaceInner = 0;
  bool mouseInside = false;
  double mouseX = std::numeric_limits<double>::quiet_NaN();
  double mouseY = std::numeric_limits<double>::quiet_NaN();
  ZRCombinedDomainXYPlot* parentPlot = nullptr;
  int32_t subplotIndex = 0;
  double weight = 0;
  bool isPricePlot = false;
  bool showBorder = true;
  bool showDateAxis = true;
  bool showValueAxis = true;
  bool crosshairVisible = false;
  int32_t crosshairStyle = 0;
  bool hasMousePosition = false;
  bool mouseInDataArea = false;
  bool showSecondsToolbar = false;
  bool showStrategyCostLines = true;
  bool showIndicatorNotes = true;
  bool lastCloseLineShown = true;
  bool drawingLeftPassFlag = true;
  // Not owned: a series released while plotted reads as null here.
  std::vector<tillerbay::SeriesRef> series;
  tillerbay::SeriesRef mainBars;  // a ZROHLCDataSerial
  std::vector<std::unique_ptr<ZRRender>> renderers;
  std::unique_ptr<ZRRender> alternateRenderer;
  std::unique_ptr<ZRValueAxis> valueAxis;
  std::unique_ptr<ZRDateAxis> dateAxis;
  AxisSpace dateAxisSpace{};
  AxisSpace valueAxisSpace{};
  int32_t dateAxisEdge = 0;
  int32_t valueEdge = 0;
  bool hasCrosshairPoint = false;
  float crosshairPoint[4] = {};
  platform::gfx::RectF plotRect{};
  platform::gfx::RectF innerRect{};
  platform::gfx::RectF dataRect{};
  platform::gfx::RectF rightSpaceRect{};
  const PlotChartModel* chartModel = nullptr;
  float titleBox[4] = {};
  double legendBottom = 0;
  float toolbarLeft = 0;        // left of the seconds text (0 when not drawn)
  float reversedLabelLeft = 0;  // left of the reversed-view label (0 when not drawn)
  std::vector<platform::gfx::RectF> legendMoreButtons, legendCloseButtons;
  int32_t closeButtonRect[4] = {}, moreButtonRect[4] = {};
  int32_t endMarkerRect[4] = {};
  platform::gfx::RectF domToggleRect{}, underlyingButtonRect{}, ivButtonRect{};
  // The study buttons of the seconds toolbar (empty while not drawn).
  platform::gfx::RectF fenxinButtonRect{}, lineBreakButtonRect{}, trendChannelButtonRect{};
  float crosshairLabelLeft = 0;
  // The depth column's drawn ticks, grown to the drawn count and never shrunk, the tick under the
  // mouse, and its buttons.
  std::vector<float> domTickX;
  std::vector<double> domTickTime, domTickPrice;
  std::vector<int32_t> domTickVolume;
  int32_t domDrawnTicks = 0;
  float domHoverTimeLeft = 0;
  std::vector<ContractRow> contractRows;
  std::vector<IndicatorRow> indicatorRows;
  platform::gfx::RectF contractBlockRect{};
  platform::gfx::RectF renkoCandleButtonRect{}, renkoPlusButtonRect{}, renkoMinusButtonRect{}, renkoValueRect{};  // left of the hover time label at its last drawing
  QKTick hoverTick{};
  platform::gfx::RectF domKamaButtonRect{}, domEmaButtonRect{}, domMinVolumeRect{}, domCloseButtonRect{};  // left of the crosshair's date text at its last drawing

 private:
  void createElements();
  std::vector<std::unique_ptr<IChartElement>> elements_;
  bool sorted_ = false;
  int32_t elementFailures_ = 0;
};

}  // namespace chart::engine
