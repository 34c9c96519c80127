#pragma once
// D2DXYChartView: the drawing side of a contract chart pane. It draws on three layers of the pane's
// layer compositor — "backgound_k" (history), "realtime_k" (the last bar, the painters and the located
// bar's marker) and "toolbar" (the top toolbar and the drawing-tool column with its tooltip) — and
// builds its combined plot (price plot, formula sub-plots) from the chart model. The pane points the
// view at its chart model, writes the mouse and tool states into its fields, calls buildChart when the
// model's data or settings change and resize with its size; the hit rectangles the toolbar drawing
// writes are the pane's to read between drawings. The layer callbacks let no exception out: a failure
// is traced (rate-limited) and the frame finishes. UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chart/engine/draw/ui_scale_fonts.h"
#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/view/chart_view_model.h"
#include "platform/gfx/d2d_types.h"

namespace tillerbay {
class D3DLayerCompositor;
class ZRContract;
}  // namespace tillerbay

namespace chart::engine {

// What the view needs of the pane that hosts it.
class ChartViewHost {
 public:
  virtual ~ChartViewHost() = default;
  virtual D3DWindowContext* windowContext() = 0;
  virtual tillerbay::D3DLayerCompositor& layerCompositor() = 0;
  virtual float scaleFactor() const = 0;
  // The pane's client size; false while the pane has no window.
  virtual bool clientSize(int32_t* width, int32_t* height) const = 0;
  virtual int32_t linkGroup() const = 0;
};

struct ChartToolEntry {
  const char* icon;
  const char* tooltip;
};
// The twelve drawing tools of the tool column, in column order.
extern const ChartToolEntry kChartTools[12];

class D2DXYChartView {
 public:
  D2DXYChartView(ChartViewHost* pane, const tillerbay::ZRContract* contract);
  ~D2DXYChartView();
  D2DXYChartView(const D2DXYChartView&) = delete;
  D2DXYChartView& operator=(const D2DXYChartView&) = delete;

  void resize(const platform::gfx::RectF& rect);
  // A new tick of the shown contract: only the realtime layer is drawn again.
  void onRealtimeTick();
  // Whether the last value of every series that ranges a plot's value axis lies inside the axis's
  // shown range: a tick inside the current bar that keeps them there leaves every axis as it is.
  bool lastValuesInsideValueAxes() const;
  void drawBackgroundLayer(D3DWindowContext* ctx, const platform::gfx::RectF& rect, bool flag);
  void drawRealtimeLayer(D3DWindowContext* ctx, const platform::gfx::RectF& rect, bool flag);
  void drawToolbarLayer(D3DWindowContext* ctx, const platform::gfx::RectF& rect, bool flag);

  // Chart building.
  void buildChart();
  void addFormulaLines(D3DWindowContext* ctx, const ChartFormula& formula);
  void addFormulaSubplot(D3DWindowContext* ctx, ZRCombinedDomainXYPlot* target, bool isLast,
                         const ChartFormula& formula, const tillerbay::ZROHLCDataSerial* barSeries, double weight);
  std::unique_ptr<ZRRender> createMainRenderer(int32_t kind) const;
  // The underlying's bars over the price plot, and the implied-volatility sub-plot; each stores its
  // toggle in the chart model.
  void addUnderlyingLine(bool on);
  void addImpliedVolatilityPlot(bool on);
  // The built-in study renderers over the price plot's first series, by their internal names: on adds
  // the renderer bound to its chart-model study, off removes it. The caller keeps the toggle.
  void addWeightBoolRenderer(bool on);
  void addSupertrendRenderers(bool on);
  void addKamaRenderer(bool on);
  void addLineBreakRenderer(bool on);
  void addTrendChannelRenderer(bool on);
  void addPatternChannelRenderer(bool on);
  void addEmaRenderer(bool on);
  void addFenxinRenderer(bool on);
  void addLorentzianRenderer(bool on);
  void addXTrendRenderer(bool on);
  void addPhiSmootherRenderer(bool on);
  void addChanlunRenderer(bool on);
  // Points every study renderer over the price plot at the model's current record of its study (the
  // model swaps in new records whenever it recomputes its studies).
  void rebindStudies();
  void updateAxisLayout();
  void applyVisibleWindow();
  void refreshValueAxis(ZRXYPlot* target);

  // Layer callbacks that failed (traced at most 20 times).
  int32_t layerFailures() const { return layerFailures_; }

  char textBuffer[1024] = {};
  UiMetric toolbarHeightMetric{RowHeight, 0};
  int32_t mouseX = 0, mouseY = 0;
  ChartViewHost* pane = nullptr;
  std::unique_ptr<tillerbay::ZRContract> contract;
  ChartViewModel* chartModel = nullptr;
  std::unique_ptr<ZRCombinedDomainXYPlot> plot;
  uint64_t plotBuilds = 0;  // raised with each plot built, so that a rebuild is told from the plot before it
  bool building = false;
  int32_t markedTime = 0;
  char markedContractCode[32] = {};
  platform::gfx::RectF viewRect{}, toolbarStripRect{}, plotArea{}, toolbarRect{};
  std::vector<std::string> toolbarItems{"", "", "K线类型", "公式", "绘图", "组合", "新建"};
  std::vector<platform::gfx::RectF> toolbarItemRects = std::vector<platform::gfx::RectF>(7);
  platform::gfx::RectF linkButtonRect{};
  bool showLeftToolBar = true;
  int32_t toolButtonSize = 0;
  platform::gfx::RectF leftToolbarRect{};
  std::vector<platform::gfx::RectF> toolRects;
  int32_t hoveredTool = -1;
  int32_t selectedTool = 0;
  bool magnetOn = false;
  std::vector<std::string> extraToolIcons;
  std::vector<std::u16string> extraToolTips;
  std::vector<platform::gfx::RectF> extraToolRects;
  int32_t hoveredExtraTool = -1;

 private:
  void drawTopToolbar(D3DWindowContext* ctx, const platform::gfx::RectF& r);
  void drawToolColumn(D3DWindowContext* ctx);
  void drawLocatedBarMarker(D3DWindowContext* ctx);
  void takeDownPlot(const char* reason);
  template <typename F>
  void guarded(const char* layer, F&& draw);

  int32_t layerFailures_ = 0;
};

}  // namespace chart::engine
