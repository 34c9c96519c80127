#pragma once
// What the plots and their painters read of the chart model of a contract chart. The chart model
// above this library derives from it and keeps these fields current on the UI thread; the painters
// only read them (the depth column and the trigger lines write back the pixel positions they drew).

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chart/engine/plot/chart_strategy_lookups.h"

#include "platform/gfx/d2d_types.h"

struct QKTick;
struct StrategyTriggerLine;

namespace tillerbay {
class D3DWindowContext;
class ZRBaseDataSerial;
class ZRContract;
class ZROHLCDataSerial;
}  // namespace tillerbay

namespace chart::engine {

class DomTickQueue;

// A trigger line of the chart's contract as the chart draws it: the shared line record, how it is
// shown, and the screen positions the trigger-line painter writes for the hit-test and the pane's drags.
struct ChartTriggerLine {
  std::shared_ptr<const StrategyTriggerLine> line;
  bool marker = false;      // a point marker instead of a line
  int32_t selection = 0;    // 1 or 2: selected, handles drawn
  double rememberedPrice = std::numeric_limits<double>::quiet_NaN();
  // Written by the painter.
  platform::gfx::PointF first{}, second{}, exit{}, anchor{};
  int32_t labelNumber = 0;
  // Written by the trigger-line element's hit test: 0 none, 1 the line, 2 an anchor (grabbedHandle 0
  // first, 1 second, at grabbedAnchor).
  int32_t hoverState = 0;
  int32_t grabbedHandle = -1;
  platform::gfx::PointF grabbedAnchor{};
};

// What the auto-trade panel's hit test reports (PlotChartModel::panelHitCode): the body, a strategy
// row, or the button, named by what a press on it does (autotrade_panel_buttons.h).
enum AutoTradePanelPart : int32_t {
  kPanelNothing = -1,
  kPanelBody = 1,
  kPanelClosePanel = 4,   // the panel closed, the chart no longer bound to the auto-trade
  kPanelStrategyRow = 5,  // panelHitItem: the row
  kPanelStatus = 6,       // run or suspend the auto-trade
  kPanelLog = 7,
  kPanelHistory = 8,
  kPanelSettings = 9,
  kPanelOperations = 10,  // the operations menu
  kPanelCanOpen = 11,     // switch opening on or off
};

// One tier of a spread-tier auto-trade.
struct SpreadTier {
  int8_t direction = 1;  // > 0 buy
  int32_t totalVolume = 0, filledVolume = 0, batches = 0, dropped = 0;
  int32_t state = 0;  // 1 leg-A order in flight, 3 full, 4 disabled
  double price = 0;
};

inline constexpr int32_t kSpreadTierAutoTrade = 37;
inline constexpr int32_t kMaxDrawnTiers = 12;

struct ChartElementDrag;
struct TickColumnLayout;
class ZRXYPlot;

// The drawings laid over the price plot, as the plot's overlay elements draw, hit and drag them. The
// chart model's drawing list implements it; UI thread, under the model's series mutex.
class PlotOverlayList {
 public:
  virtual ~PlotOverlayList() = default;
  // The drawings of one pass (behind the series or in front of them) over the plot's inner rectangle.
  virtual void renderOverlays(tillerbay::D3DWindowContext* ctx, const platform::gfx::RectF& area, ZRXYPlot* plot,
                              bool behind) = 0;
  // The list index of the drawing under (x, y) inside the plot rectangle, its handle picked; -1 for none.
  virtual int32_t hitTestOverlays(float x, float y, const platform::gfx::RectF& plotRect) = 0;
  // Moves the drawing the drag names by whole bars of the plot's date axis and by the price offset.
  virtual bool dragOverlay(const ChartElementDrag& drag, ZRXYPlot* plot) = 0;
  // The drawings over the depth column's ticks, x from the ticks' (time, x) table.
  virtual void drawOverlaysTimeMapped(tillerbay::D3DWindowContext* ctx, const TickColumnLayout& map, ZRXYPlot* plot) = 0;
};

class PlotChartModel {
 public:
  virtual ~PlotChartModel() = default;
  virtual double magicPrice() const = 0;  // NaN when none
  // The latest tick of the chart's contract; false when the quotes have none.
  virtual bool latestTick(QKTick*) const { return false; }

  const tillerbay::ZRContract* contract = nullptr;
  std::string accountId;  // the chart's account
  bool contractHasTick = false;
  const tillerbay::ZROHLCDataSerial* lastCloseBars = nullptr;
  // The combined quote of a multi-leg contract.
  double comboAskPrice = 0, comboBidPrice = 0;
  int32_t comboAskVolume = 0, comboBidVolume = 0;
  int32_t rightScrollBars = 0;  // bars hidden to the right of the view
  bool domColumnOn = false, underlyingOn = false, ivOn = false, underlyingDownloading = false;
  // The studies the price plot's study buttons switch: fractals, trend-line breaks, sloped channels.
  bool showFenxin = false, showLineBreak = false, showPatternChannel = false;

  // Trigger lines, collected by the model; the reference series whose last bar anchors their labels.
  mutable std::vector<ChartTriggerLine> triggerLines;
  const tillerbay::ZRBaseDataSerial* nearTimeSeries = nullptr;
  const tillerbay::ZRBaseDataSerial* farTimeSeries = nullptr;

  // The bound auto-trade (type 0: none) and, for a spread-tier one, its tiers; the painter writes
  // the drawn tier count and each tier's y (0 when off the area) for the hit-test.
  int32_t autoTradeType = 0;
  bool autoTradeRunning = false;  // its signals on: it may open (the panel's play/pause)
  std::vector<SpreadTier> tiers;
  int32_t selectedTier = -1;
  mutable int32_t tierHitCount = 0;
  mutable float tierHitY[kMaxDrawnTiers] = {};

  // The depth column: the contract's tick queue, the spacing between two ticks in pixels, the
  // smallest volume drawn as a bubble, the EMA and KAMA over ticks (period 0: off; one value per
  // queue slot, brought up to date by updateTickAverages under the queue's lock), and the mouse in
  // the column as the pane writes it.
  std::shared_ptr<DomTickQueue> domQueue;
  float domSpacing = 5;
  int32_t domMinVolume = 1;
  int32_t emaPeriod = 0, kamaPeriod = 0;
  double latestEma = 0, latestKama = 0;
  mutable std::vector<double> tickEma, tickKama;
  int32_t domMouseX = -1, domMouseY = -1;
  virtual void updateTickAverages() const {}

  // The account's order counters for a contract: message count, FAK cancel count, message limit,
  // FAK cancel limit; false when the model has none for it.
  virtual bool lookupMessageVolume(const char* /*code*/, int32_t* /*out4*/) const { return false; }
  // The account's fees of a contract per lot, and its seller margin per lot (options); false without
  // a record. The latest tick of a contract of the chart (a leg's); false when the quotes have none.
  struct ContractFees {
    double openByVolume = 0, openByMoney = 0;
    double closeTodayByVolume = 0, closeTodayByMoney = 0;
    double closeByVolume = 0, closeByMoney = 0;
  };
  virtual bool lookupFees(const char* /*code*/, ContractFees* /*out*/) const { return false; }
  virtual bool lookupSellerMargin(const char* /*code*/, double* /*out*/) const { return false; }
  virtual bool latestTickOf(const char* /*code*/, QKTick* /*out*/) const { return false; }
  int32_t chartRenderType = 0;  // 0 candles, 1 close line, 2 Renko
  int32_t renkoBrickSetting = 0, renkoBoxValue = 0;
  bool renkoCandle = false;

  // The auto-trade bound to the chart and its panel: the anchor price (0: not placed yet) and the
  // drag the pane holds; the painter writes the panel's rectangles for the hit-test and the pane.
  bool hasAutoTrade = false;
  int64_t autoTradeId = 0;
  std::string autoTradeContract, autoTradeFormula;  // system code page
  int32_t autoTradePeriod = 0;
  double autoTradeProfit = 0;
  bool autoTradeEnabled = false;  // running, not suspended (the panel's power)
  mutable double panelAnchorPrice = 0;
  bool panelDragging = false;
  float panelDragY = 0;
  mutable platform::gfx::RectF panelRect{}, powerButtonRect{}, runButtonRect{}, panelCloseButtonRect{};
  mutable platform::gfx::PointF panelOrigin{};
  mutable platform::gfx::RectF panelButtonRects[4] = {};  // more, log, history, settings
  mutable std::vector<platform::gfx::RectF> strategyRowRects;
  mutable std::vector<int64_t> panelStrategyIds;
  // The panel's part under the pointer at the last hit test (AutoTradePanelPart) and the strategy row;
  // the bar time a panel drag put its anchor at.
  mutable int32_t panelHitCode = -1, panelHitItem = -1;
  mutable int32_t panelAnchorTime = 0;

  // The chart's indicators (formula names, in order), those hidden, those shown without values, and
  // the period codes each is computed on (0: the chart's own).
  std::vector<std::string> indicatorNames;
  std::set<std::string> hiddenFormulas, formulasWithoutValues;
  std::map<std::string, std::vector<int32_t>> formulaPeriods;

  // The built-in indicators the notes at the price plot's bottom right list (period 0: the chart's).
  struct IndicatorNotes {
    bool kamaShown = false, clusterShown = false, bollShown = false, emaShown = false;
    int32_t kamaPeriod = 0, kamaFastN = 0, kamaSlowN = 0;
    double kamaFastPower = 0, kamaSlowPower = 0;
    int32_t clusterPeriods = 0;  // bit 0 current, 1 one minute, 2 five, 3 fifteen, 4 thirty minutes
    int32_t clusterCloud = 0;    // 1: cloud
    int32_t bollPeriod = 0;
    int32_t emaPeriod = 0, emaN1 = 0, emaN2 = 0;
  } indicatorNotes;

  // The drawings over the price plot (null: none).
  PlotOverlayList* overlays = nullptr;

  // The strategy the chart shows (0: none), and how the contract's strategies are drawn on it.
  int64_t strategyId = 0;
  StrategyPainter strategyOverlay, strategyPositionLabel;
  // The bound strategy's overlay under the pointer (true: a part is hit), and one step of its drag;
  // the chart model above answers them through the strategy map.
  virtual bool hitTestStrategyOverlayAt(float /*x*/, float /*y*/) const { return false; }
  virtual void dragStrategyOverlayStep(const ChartElementDrag& /*drag*/, const ZRXYPlot& /*plot*/) const {}
};

}  // namespace chart::engine
