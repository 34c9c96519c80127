#pragma once
// What the chart view reads and keeps of a contract's chart model: the bar series, the contract, the
// visible window counted back from the last bar, the chart kind and period, the formulas with their
// output lines, the sub-plot weights, the remembered mouse and crosshair, the right spaces and the
// toolbar's strategy. The chart model of the chart panes fills these fields (and may override the
// three operations); the view and its plots never own what they point at. UI thread only.

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chart/engine/plot/zr_xy_plot.h"
#include "chart/engine/render/formula_output_record.h"
#include "chart/engine/render/chanlun_renderer.h"
#include "chart/engine/render/fractal_renderer.h"
#include "chart/engine/render/indicator_studies.h"
#include "chart/engine/render/line_break_renderer.h"
#include "chart/engine/render/pattern_channel_renderer.h"

namespace tillerbay {
class ZRContract;
class ZROHLCDataSerial;
class ZRXYDataSeries;
}  // namespace tillerbay

namespace chart::engine {

// One output line of a formula: 1 a styled line, 3 a drawing function.
struct ChartFormulaLine {
  int32_t kind = 1;
  std::string name;  // system code page; empty for an unnamed line
  std::shared_ptr<const tillerbay::ZRXYDataSeries> series;
  ZRFormulaOutput output;
};

struct ChartFormula {
  std::string name;  // system code page
  int32_t periodCode = 0;  // 0: the chart's own period
  std::vector<ChartFormulaLine> lines;
};

// A user's restyling of one formula line; −1 keeps the factory's value.
struct LineStyleOverride {
  int64_t colour = -1;
  int32_t width = -1;
  int32_t dash = -1;  // 0 solid, 1 and 2 the two dash kinds
};

class ChartViewModel : public PlotChartModel {
 public:
  double magicPrice() const override { return magicPriceValue; }
  // Keeps 0 <= dataSerialEnd <= dataSerialBegin <= bar count − 1 (both 0 without bars).
  virtual void clampVisibleWindow();
  virtual void recomputeVisibleRange() {}
  // The position of a formula's period among the periods the chart shows that formula in (0 when
  // the name or the code is not listed).
  int32_t formulaPeriodOffset(const std::string& name, int32_t periodCode) const;

  const tillerbay::ZROHLCDataSerial* bars = nullptr;
  bool downloading = false;
  int32_t periodType = 6;
  int32_t dataSerialBegin = 0, dataSerialEnd = 0;
  bool isShowRenkoOriginKLine = true;
  int32_t renkoFirst = 0, renkoLast = -1;
  double verticalZoom = 0;
  std::vector<double> weights;  // entry 0 the price plot's, then one per secondary formula
  std::vector<ChartFormula> primaryFormulas, secondaryFormulas;
  std::map<std::string, std::map<std::string, LineStyleOverride>> styleOverrides;  // formula, line key
  bool hasMousePosition = false;
  int32_t mouseX = 0, mouseY = 0;
  bool crosshairVisible = false;
  int32_t crosshairStyle = 0;
  int32_t m_right_space1 = 0, m_right_space2 = 0;
  bool rightSpace2Enabled = false;
  int32_t legIndex = -1;
  bool isHandleStrategy = false;
  bool overlaysLocked = false, overlaysHidden = false;
  bool showLeftToolBar = true;
  // The underlying of an option or multi-leg chart, and the implied volatility over the chart's bars.
  const tillerbay::ZROHLCDataSerial* underlyingBars = nullptr;
  bool showUnderlyingLine = false, showImpliedVolatility = false;
  // Builds (or finds) the implied-volatility series; null when it cannot be had.
  virtual const tillerbay::ZRXYDataSeries* buildImpliedVolSeries() { return nullptr; }
  double magicPriceValue = std::nan("");

  // The built-in studies over the price plot, each with its toggle. The chart model computes them and
  // swaps in new records; the renderers hold them weakly, so a released record draws nothing.
  // (showFenxin, showLineBreak and showPatternChannel are the plot's: its study buttons show them.)
  bool showWeightBool = false, showKama = false, showTrendChannel = false;
  bool showEma = false, showLorentzian = false;
  bool showXTrend = false, showPhiSmoother = false, showChanlun = false;
  bool showSupertrend = false;
  int32_t supertrendMask = 1;  // bit 1 the chart's period, 2 period 6, 4 period 8, 8 period 10, 16 period 11
  std::shared_ptr<const WtBollCore> weightBoolState;
  std::shared_ptr<const KamaCore> kamaState;
  std::shared_ptr<const EMACore> emaState;
  std::shared_ptr<const XTrendCore> xtrendState;
  std::shared_ptr<const PhiSmootherCore> phiSmootherState;
  std::shared_ptr<const TrendChannelCore> trendChannelState, trendChannelSecondState;
  std::map<int32_t, std::shared_ptr<const ClusterAiCore>> supertrendStates;  // by period code
  std::shared_ptr<const FractalStudy> fractalState;
  std::shared_ptr<const ChanlunStudy> chanlunState;
  std::shared_ptr<const LineBreakStudy> lineBreakState;
  std::shared_ptr<const PatternChannelStudy> patternChannelState;
  // The Renko bricks of a Renko chart (chart kind 2).
  std::shared_ptr<const RenkoStudy> renkoState;
};

// The process-wide reversed view (the price axis upside down), read by every chart build.
bool chartReversedView();
void setChartReversedView(bool reversed);

}  // namespace chart::engine
