#pragma once
// ZRContractStatistics: the chart model behind one contract chart. It owns a deep copy of the shown
// contract, the contract's bars at the chart's period (baseSeries) and at the fixed study periods,
// what the price plot shows (displaySeries: a copy of the bars or of the renko bricks), the two
// indicator lists with their formula instances, results and per-indicator settings, and the shared
// intraday tick core of the contract. The chart view reads it through ChartViewModel, whose fields it
// keeps current (bars, periodType, the visible window, the drawn formulas).
//
// Threads: ticks arrive on the delivery thread (ingestTick) and merge into the series under
// seriesMutex; everything else runs on the UI thread. Every replacement or recalculation of series
// and results (reload, calculateAll, indicator edits, renko toggle, contract switch) holds
// seriesMutex. The only other hand-over to the UI thread is pendingFlags (atomic OR / exchange).

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <json/value.h>

#include "chart/engine/view/chart_view_model.h"
#include "chart/model/contract_strategy_trade.h"
#include "chart/model/dom/session_descriptor.h"
#include "chart/model/dom/tick_averages.h"
#include "chart/model/indicator_result.h"
#include "chart/model/overlays/overlay_chart_model.h"
#include "chart/model/overlays/overlay_shape_list.h"
#include "contract/contract_quote_slot.h"
#include "formula/studies/renko_builder.h"

struct FutureStrategy;
struct QKTick;
namespace options {
class OptionPayoffModel;
}

namespace tillerbay {
class ChanlunCore;
class ClusterAiCore;
class EMACore;
class FenxinCore;
class KamaCore;
class LineBreakCore;
class PatternChannelCore;
class PhiSmootherCore;
class TrendChannelCore;
class WtBollCore;
class XTrendCore;
class ZRContract;
class ZROHLCDataSerial;
class ZRXYDataSeries;
}  // namespace tillerbay

namespace chart::engine {
class D2DXYChartView;
}

namespace chart::model {

class ChartModelOwner;
class CTPDomCore;

// Deferred-work bits of pendingFlags.
enum PendingWork : uint32_t {
  kPendingRedraw = 1,       // mark every layer of the chart view dirty
  kPendingRefresh = 2,      // incremental study update and the pane's refresh
  kPendingRecalculate = 4,  // calculateAll with the recalculation flag
  kPendingNotifyDom = 8,    // message 3125 to every depth-of-market pane
};

// A style override of one output line; -1 leaves the formula's own value.
struct LineStyle {
  int32_t colour = -1, width = -1, lineType = -1;
  bool operator==(const LineStyle&) const = default;
};

// The built-in study cores a chart model owns.
struct StudyCores {
  StudyCores();
  ~StudyCores();
  std::unique_ptr<tillerbay::WtBollCore> wtBoll;
  std::unique_ptr<tillerbay::ClusterAiCore> clusterAi;        // at the chart's own period
  std::unique_ptr<tillerbay::ClusterAiCore> clusterAiAt[4];   // at the periods 6, 8, 10, 11
  std::unique_ptr<tillerbay::KamaCore> kama;
  std::unique_ptr<tillerbay::LineBreakCore> lineBreak;
  std::unique_ptr<tillerbay::EMACore> ema;
  std::unique_ptr<tillerbay::XTrendCore> xTrend;
  std::unique_ptr<tillerbay::PhiSmootherCore> phiSmoother;
  std::unique_ptr<tillerbay::ChanlunCore> chanlun;
  std::unique_ptr<tillerbay::FenxinCore> fenxin;
  std::unique_ptr<tillerbay::PatternChannelCore> patternChannel;
  // The trend channel study (pivot length 8) and its companion at studyPairFactor times that length,
  // both giving their signals through the chart's trend channel routine.
  std::unique_ptr<tillerbay::TrendChannelCore> studyPairA, studyPairB;
};

class ZRContractStatistics : public chart::engine::ChartViewModel {
 public:
  using SeriesPtr = std::unique_ptr<tillerbay::ZROHLCDataSerial>;

  explicit ZRContractStatistics(ChartModelOwner* owner);
  ~ZRContractStatistics() override;
  ZRContractStatistics(const ZRContractStatistics&) = delete;
  ZRContractStatistics& operator=(const ZRContractStatistics&) = delete;

  // --- series loading and calculation ---
  // Loads the bars of the shown contract (nothing without one). Caller holds seriesMutex. A chart of
  // the paper exchange drops the bars at or after the replay clock when its service may serve bars
  // past the replay, when its files are not yet written wholly since the replay's latest start, and
  // always when `replayBeganAgain` (the files may hold what an earlier run of the replay played).
  void reloadSeries(bool replayBeganAgain = false);
  // A single contract whose load found no bars at all (a seconds period before its first tick, a
  // download that found none): empty series of its period, into which the ticks that come make its
  // bars. Nothing when it has bars, or for a combination (its spread series comes from its legs).
  void startSeriesForTicks();
  // Bars of a combination at a period built from its legs, or the downloaded spread series; null
  // when the legs mix price modes, while the spread series is awaited, or without legs.
  SeriesPtr buildCombinationSeries(const tillerbay::ZRContract& combination, int32_t period);
  // Display series, visible window, both indicator lists and the payoff model. Caller holds
  // seriesMutex.
  void calculateAll(bool recalculate);
  void clampVisibleWindow() override;
  // The series an indicator or study of the period runs on (may be null; not owned by the caller).
  tillerbay::ZROHLCDataSerial* getSeriesForPeriod(int32_t period) const;

  // --- indicator lists ---
  // The edits take seriesMutex themselves where they replace results or recalculate; the caller of
  // reloadIndicatorFormula holds it (the pane, on the formula-edited message).
  void addIndicator(std::unique_ptr<ZRFormula> formula);
  void discardIndicator(const char* name);
  void removeIndicator(const char* name);
  void moveIndicator(const char* name, int where);
  void toggleIndicatorPeriod(const char* name, int32_t period);
  std::vector<int32_t> effectivePeriodOrder(const std::string& name) const;
  void moveIndicatorPeriod(const char* name, int32_t period, int delta);
  void sortIndicatorResults();
  bool getIndicatorParams(const char* name, std::vector<ZRFormulaParam>& out) const;
  void setIndicatorParams(const char* name, const std::vector<ZRFormulaParam>& params);
  void setIndicatorStyleOverrides(const char* name, const std::map<std::string, LineStyle>& styles);
  int reloadIndicatorFormula(const char* name);
  void pruneIndicatorPeriods();
  void calculateIndicatorList(tillerbay::ZROHLCDataSerial* bars, const std::vector<ZRFormula*>& formulas,
                              bool isPrimary, bool incremental);
  // A series computed on coarser bars put onto the chart's bars (into scratchXySeries: copy out at
  // once); source itself when there is nothing to map onto.
  const tillerbay::ZRXYDataSeries* resampleToDisplayBars(const tillerbay::ZRXYDataSeries* source,
                                                         const tillerbay::ZROHLCDataSerial* bars, bool interpolate);

  // --- chart state ---
  // Reads the settings and indicator lists from the pane's "chart" state (nothing without a pane).
  void readChartState();
  // Writes them back, keeping the keys other code wrote (nothing without a pane).
  void saveChartState();
  // How indicator formulas are fetched by name (the client proxy's indicator records unless replaced).
  using FormulaLoader = std::unique_ptr<ZRFormula> (*)(const char* userId, const char* name);
  void setFormulaLoader(FormulaLoader loader) { formulaLoader_ = loader; }
  std::unique_ptr<ZRFormula> loadFormula(const char* name) const;
  // Fetches the indicators the state named but that could not be had when it was read (the pane calls
  // it once the back end answers); how many joined their lists.
  int resolveUnresolvedIndicators();
  // The drawings of the shown contract under "overlaysByContract", keyed by its display key.
  void loadOverlays();
  void saveOverlays();
  void clearOverlays();
  // The drawings' derived data (an anchored VWAP, a volume profile) computed again over the display
  // bars; the reloads call it, since drawings loaded with the contract come before its bars. Under
  // `seriesMutex`.
  void recomputeDrawings();

  // --- live ticks and deferred work ---
  void ingestTick(const QKTick& tick);
  void runDeferredWork();
  // A tick inside the current base bar reaches the base and display series at once and the period
  // series (5 s to day) when they are next read or when the base bar ends; this hands them the ticks
  // held back so far. Every reader of a period series calls it first (getSeriesForPeriod and the
  // drawings' period bars do). Caller holds seriesMutex.
  void catchUpPeriodSeries() const;
  // The intraday averages of the depth column over the shared tick queue, for the ticks not yet
  // averaged. Called by the depth column's painter while it holds the queue's lock in shared mode.
  void updateTickAverages() const override;

  // --- binding, reload and view ---
  // Binds the chart to a contract (null: none) and a strategy (0: none) and the leg it shows (-1 all).
  // A new contract is copied, loaded and calculated, gets the contract's shared intraday core and its
  // drawings; the same contract only changes the strategy binding.
  void switchContract(const tillerbay::ZRContract* c, int64_t strategy, int32_t leg);
  // Reload of every series and recalculation of everything. Caller holds seriesMutex.
  void _reloadAndCalculateAll();
  // The same under seriesMutex, then tells the pane.
  void loadDataSerialFromFileAndCalculate();
  // The same after the paper exchange's replay began again: no bar at or after the replay clock is
  // kept, whatever served it, and the bars grow again from the replayed ticks.
  void reloadFromReplayStart();
  // A renko chart between its bricks and its source bars, keeping the user's place.
  void toggleRenkoOriginBars();
  const tillerbay::ZRXYDataSeries* buildImpliedVolSeries() override;
  // The trigger lines of a strategy the chart draws: copies of the registry's, taken under its lock
  // (pushes rewrite the registered lines on the proxy's thread), and the chart's own line when it
  // belongs to that strategy (a handle that does not own it).
  std::vector<std::shared_ptr<StrategyTriggerLine>> triggerLinesForStrategy(int64_t strategy) const;
  // The bound strategy's trigger lines re-anchored while a part of its overlay is hit or dragged.
  void refreshTriggerLineAnchors();
  // The strategy part of a switch to a bound strategy: the overlay's display value and shown leg, its
  // card laid out with the pane's context, its trigger lines re-anchored.
  void bindStrategyOverlay(int32_t leg);
  // The price plot's strategy element: the bound strategy's overlay hit test and drag step.
  bool hitTestStrategyOverlayAt(float x, float y) const override;
  void dragStrategyOverlayStep(const chart::engine::ChartElementDrag& drag,
                               const chart::engine::ZRXYPlot& plot) const override;
  // The account's order counters of a contract as the pane keeps them (unset: none).
  std::function<bool(const char* code, int32_t* out4)> messageVolumeLookup;
  bool lookupMessageVolume(const char* code, int32_t* out4) const override {
    return messageVolumeLookup && messageVolumeLookup(code, out4);
  }
  // The far anchor a trigger line is drawn to: its second point when vertical, else the last bar.
  void anchorTriggerLine(StrategyTriggerLine& line) const;
  // Built-in studies after a reload (full) and after new data (incremental). Caller holds seriesMutex.
  void recalculateStudies();
  void updateStudies();
  void recalculateKama();
  void recalculateClusterAi();
  // Both trend channel studies over the display bars at the contract's price tick (1 without a
  // contract), handed to the trend channel renderer; without bars both are reset, and the companion
  // also while studyPairFactor is 0 or less.
  void recalculateStudyPair();
  void setEmaSlow(int32_t n);
  // The structure studies over the display bars, each handing its renderer a new record and pointing
  // the chart view's renderer at it: fractals, Chan-theory structure, trend-line breaks, and the
  // sloped channels (tickMode leaves the forming last bar out). Caller holds seriesMutex.
  void recalculateFenxin();
  void recalculateChanlun();
  void recalculateLineBreak();
  void recalculatePatternChannel(bool tickMode);

  // --- strategy commands ---
  // Each edits a whole copy of the bound strategy taken from the strategy registry and sends it (the
  // registry's record is never written here); nothing happens without a bound strategy the registry
  // holds, or without the client proxy. The back end's answer is shown as a command result.
  void setTrailingStopTicks(int32_t n);
  void setTrailingStopMode(int32_t mode);
  void setTrailingProfitDivisor(int32_t n);
  void toggleTrailingStop();
  void toggleStrategyFlag();
  void setStrategyStatus(int32_t status);
  void comboStrategyPosition();
  void uncomboStrategyPosition(int32_t volume);
  // A split entry of the strategy's context menu: 454 with its lots; false for another id.
  bool runSplitMenuItem(int32_t id);
  void clearStrategyComboInfo();
  // The result callback of the pane's request to delete strategy `id` (its sequence number given),
  // capturing the pane's window at the time of the request.
  using CommandResult = std::function<void(int32_t result, const char* message, const char* body)>;
  CommandResult strategyDeletionResult(int64_t id, int32_t sequence);
  // The deletion's result. The model is touched only while the captured window still exists (it
  // owns the model), so a closed chart drops the answer after its notice.
  static void onDeleteStrategyResult(ZRContractStatistics* model, bool failed, const char* text, uintptr_t window,
                                     int64_t id, int32_t sequence);

  // --- strategy trade records (strategyTradesMutex) ---
  // False for id 0 (without taking the mutex) and for an id with no records yet.
  bool strategyTradesFor(int64_t id, std::vector<ContractStrategyTrade>& out) const;
  // The answer of a trade query: replaces the records of the id (an empty answer counts), ends its
  // pending query, then invalidates the requesting window when it still exists. `askedAt`, the id's
  // drop count when the query went out: an answer to a query asked before a drop (before a trade, or
  // before the books began again) is not stored, and the next paint asks again.
  static constexpr uint64_t kAnyDrop = ~uint64_t{0};
  void storeStrategyTrades(int64_t id, std::vector<ContractStrategyTrade> trades, uintptr_t window,
                           uint64_t askedAt = kAnyDrop);
  void dropStrategyTrades(int64_t id);
  // Asks the back end once for the trades of the strategy (command 416) unless its records are held
  // or a query is outstanding; true when a query went out. The answer (a failure counts as an empty
  // one, so no query goes out per paint) is handed to the UI thread and stored only while the pane's
  // window still exists: a closed chart drops it.
  bool requestStrategyTrades(const FutureStrategy& strategy);

  // --- view ---
  // The value ranges over the visible window. Caller holds seriesMutex.
  void recomputeVisibleRange() override;
  // Moves the window n bars towards older bars (negative: the newest); takes seriesMutex.
  void scrollBars(int32_t n);

  // The shown contract (null before the first switch). The model owns it.
  tillerbay::ZRContract* shownContract() const { return contract_.get(); }
  // Replaces the shown contract by a copy of c (null: none) without loading anything.
  void setShownContract(const tillerbay::ZRContract* c);

  // Posts a message to the owning pane when it has a window.
  void postToOwner(uint32_t message) const;
  // Copies the results' lines into the drawn formula lists the view reads. Caller holds seriesMutex.
  void publishFormulas();

  mutable std::mutex seriesMutex;
  ChartModelOwner* ownerPane = nullptr;
  chart::engine::D2DXYChartView* chartView = nullptr;
  tillerbay::RenkoBuilder renkoBuilder;
  int32_t visibleFirst = 0, visibleLast = 0;
  int32_t kamaN = 60, emaN = 60;
  double kamaPower = 2.0;
  std::string strategyName;  // system code page
  bool showImpliedVol = false;
  std::pair<int32_t, int32_t> savedBrickWindow{-1, -1}, savedOriginWindow{-1, -1};
  // The visible window's begin as last asked for, and what the clamp cut it to when the series had
  // too few bars (−1: not cut); the window is saved as asked for.
  int32_t wantedBegin = 180, clampedBegin = -1;
  // The begin as last asked for when the window stands where the clamp cut it, else as it stands.
  int32_t askedBegin() const { return clampedBegin >= 0 && dataSerialBegin == clampedBegin ? wantedBegin : dataSerialBegin; }
  int32_t renkoTick = 5, renkoTickStep = 5;
  SessionDescriptor session;  // isOpenctpSim: every tick merged, whatever its time

  std::vector<std::string> primaryIndicatorNames, secondaryIndicatorNames;
  std::vector<std::unique_ptr<ZRFormula>> primaryFormulaInstances, secondaryFormulaInstances;
  std::map<std::string, std::map<std::string, double>> indicatorParams;
  std::map<std::string, std::set<int32_t>> indicatorPeriods;
  std::map<std::string, std::vector<int32_t>> indicatorPeriodOrder;
  std::set<std::string> hiddenIndicators, legendValuesOff;
  std::map<std::string, std::map<std::string, LineStyle>> indicatorStyleOverrides;
  std::unique_ptr<tillerbay::ZRXYDataSeries> scratchXySeries;
  IndicatorResults primaryResults, secondaryResults;
  std::vector<double> secondIndicatorWeights;
  // Entries of the chart state whose formula could not be had yet (no back end): written back as
  // they were read, in place of nothing.
  std::vector<Json::Value> unresolvedPrimary, unresolvedSecondary;
  // The drawings of the shown contract (the plot's `overlays` points here), and the saved objects of
  // it that no drawing could be made of, written back as they were.
  tillerbay::OverlayShapeList overlayList;
  std::vector<Json::Value> unreadableOverlays;

  std::shared_ptr<CTPDomCore> domCore;
  bool isDownloading = false;
  std::vector<SeriesPtr> barSeriesList;  // a combination's legs at the chart's period
  SeriesPtr underlyingSeries;
  std::unique_ptr<tillerbay::ZRXYDataSeries> impliedVolSeries;
  SeriesPtr baseSeries, displaySeries;
  SeriesPtr series5s, series15s, series1m, series5m, series15m, series30m, seriesDay;
  std::unique_ptr<options::OptionPayoffModel> payoffModel;

  // The studies and their parameters; the switches are the view's (showWeightBool, showSupertrend
  // with supertrendMask, showKama, showLineBreak, showEma, showXTrend, showPhiSmoother, showChanlun,
  // showTrendChannel) and showStudyPair. Either of the last two runs the trend channel pair, the
  // studies the view's trend channel renderer draws.
  StudyCores studies;
  bool showStudyPair = false;
  int32_t studyPairFactor = 6;
  double kamaN1 = 10.0, kamaN2 = 20.0, kamaPower1 = 3.0, kamaPower2 = 3.14;
  int32_t kamaPeriod = 0;
  double emaFast = 10.0, emaSlow = 20.0;
  int32_t emaPeriod = 0;

  double askQuote = 0, bidQuote = 0;
  int32_t askVolume1 = 0, bidVolume1 = 0;
  std::atomic<uint32_t> pendingFlags{0};
  mutable std::mutex strategyTradesMutex;
  std::unordered_map<int64_t, std::vector<ContractStrategyTrade>> strategyTrades;  // strategyTradesMutex
  std::set<int64_t> pendingTradeQueries;                                           // strategyTradesMutex
  std::unordered_map<int64_t, uint64_t> strategyTradesDrops;                       // strategyTradesMutex
  // What the strategy renderers last picked on the chart: a price and a bar index.
  double strategyRendererPrice = std::nan("");
  int32_t strategyRendererIndex = -1;
  // A trigger line held by the chart itself (not owned).
  StrategyTriggerLine* chartTriggerLine = nullptr;
  // The last auto-trade editing value the strategy overlay shows.
  int32_t autoTradeDisplayValue = 7;

 private:
  // What the drawings read of the model (under seriesMutex).
  class DrawingsView : public tillerbay::OverlayChartModel {
   public:
    explicit DrawingsView(const ZRContractStatistics& model) : model_(model) {}
    const tillerbay::ZROHLCDataSerial* displaySeries() const override { return model_.displaySeries.get(); }
    const tillerbay::ZROHLCDataSerial* periodSeries(int32_t periodCode) const override;
    int32_t chartPeriod() const override { return model_.periodType; }
    double priceTick() const override;

   private:
    const ZRContractStatistics& model_;
  };
  DrawingsView drawingsView_{*this};

  void resetDisplayPointers();
  // Takes the view's plot tree down before the series it points into are replaced.
  void takeDownPlot(const char* where);
  // Every series and result of the shown contract goes (a contract switch).
  void dropSeries();
  // The renko toggle's window: the one last used with the other display, else the same stretch of time.
  void moveWindowAcrossRenko();
  // The price tick the studies use: the contract's, or a combination's smallest leg tick (1 without).
  double studyTick() const;
  // The bound strategy's trailing stop edited to n ticks from the ask, sent as a stop update.
  void sendTrailStopAt(FutureStrategy& copy, int32_t ticks, bool arming);
  void updatePayoffModel();
  // An indicator's stored periods the chart's period allows ({0} without an entry), and those it is
  // computed at (the chart's own period folded into 0).
  std::set<int32_t> allowedPeriods(const std::string& name) const;
  std::set<int32_t> computedPeriods(const std::string& name) const;
  // The bars of a longer period an indicator runs on (null: the chart's own bars).
  tillerbay::ZROHLCDataSerial* periodBarsFor(int32_t period) const;
  void copyOutputs(IndicatorResult& result, const tillerbay::ZROHLCDataSerial* bars, bool resample);
  // Both indicator lists over the display bars (continuing from their last run when incremental),
  // then published to the view. Caller holds seriesMutex.
  void runIndicatorLists(bool incremental);
  // Ticks merged since the lists last ran (only the timer's deferred work sees them); UI thread.
  bool indicatorsBehind_ = false;
  void recalculateAfterEdit();
  // The settings of one indicator entry of the chart state (params, periods, order, flags).
  void readIndicatorEntry(const Json::Value& entry, const std::string& name, bool primaryList);
  // The secondary "VOL" line's last value follows the display series' last bar volume.
  void showLastVolume();
  void logDroppedTick(const tillerbay::ZRContract& shown, double value, const QKTick& tick) const;
  // The ticks of the current base bar the period series have not taken yet, folded per second (every
  // period's bar key depends on the second alone). Under seriesMutex.
  struct PeriodTickBacklog {
    struct Second {
      int64_t time;
      double open, high, low, close, volume;
    };
    static constexpr int kCapacity = 64;
    Second seconds[kCapacity];
    int count = 0;
  };
  void holdBackForPeriodSeries(int64_t time, double price, double volume);
  // The base bar key of the last merged tick (ticks often come several in one second).
  struct LastBaseKey {
    bool set = false;
    int64_t time = 0;
    int32_t period = 0, key = 0;
    SessionDescriptor rules;
  };
  LastBaseKey lastBaseKey_;
  mutable PeriodTickBacklog periodBacklog_;
  tillerbay::ContractQuoteSlot quoteSlot_;  // the shown contract's quotes per tick (under seriesMutex)
  // The depth column's averages (under the tick queue's lock, shared by the painter).
  mutable TickAverages tickAverages_;
  FormulaLoader formulaLoader_ = nullptr;
  std::vector<double> paramValues_;  // an indicator's effective parameter values (calculateIndicatorList)
  // Drops the bars at or after the replay clock from the series the replay has not reached.
  void cutAtReplayClock(const tillerbay::ZRContract& shown, int64_t clock);
  // The reload of the series from the files and the recalculation under seriesMutex (the old plot
  // taken down with the text logged), then the pane told.
  void reloadFromFilesAndTell(const char* takeDownText, bool replayBeganAgain);
  std::unique_ptr<tillerbay::ZRContract> contract_;
};

// Process-wide count of ticks dropped for an unusable value (for the thinned drop log).
uint64_t droppedChartTicks() noexcept;

}  // namespace chart::model
