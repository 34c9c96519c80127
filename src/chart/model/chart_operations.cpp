// The operations the panes call on a chart model: binding it to a contract and a strategy, reloading
// and recalculating, switching a renko chart between bricks and its source bars, the implied
// volatility line of an option chart, and the trigger lines the chart draws.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <shared_mutex>

#include "app/app_settings.h"
#include "chart/engine/plot/zr_combined_plot.h"
#include "chart/engine/render/layer_compositor.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/chart_model_owner.h"
#include "chart/model/dom/ctp_dom_core.h"
#include "chart/model/dom/dom_core_registry.h"
#include "chart/model/thinned_log.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "core/strategy_trigger_line.h"
#include "core/trace_print.h"
#include "core/trace_print_utf8.h"
#include "options/pricing/black_scholes.h"
#include "options/pricing/trading_days.h"
#include "transport/proxy/client_proxy.h"
#include "transport/proxy/client_trigger_lines.h"

namespace chart::model {

using tillerbay::ZROHLCDataSerial;
using tillerbay::ZRXYDataSeries;

namespace {

// Shared by every chart in the process: it numbers the builds that found underlying bars missing,
// so the log can be thinned.
std::atomic<uint64_t> missingUnderlyingReports{0};
constexpr double kIvNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// Does nothing while there is no view or no plot. The text goes only to the trace and names the
// caller's reason.
void ZRContractStatistics::takeDownPlot(const char* where) {
  if (chartView == nullptr || !chartView->plot) return;
  TracePrintUtf8("[CHART] 数据不足, 摘掉旧图表防悬垂: %s\n", where);
  // No plot may be left pointing into the series about to be replaced; the pane builds new plots on
  // the chart-changed message.
  chartView->plot.reset();
  if (chartView->pane != nullptr) chartView->pane->layerCompositor().markAllDirty();
}

// Clears the display pointers and the renko source before freeing the series, so neither is left
// pointing at freed bars. The indicator names and formula instances are not touched here, so the
// next contract can be calculated with the same indicators.
void ZRContractStatistics::dropSeries() {
  resetDisplayPointers();
  periodBacklog_.count = 0;
  renkoBuilder.source = nullptr;
  renkoBuilder.bricks.reset();
  renkoState.reset();
  for (SeriesPtr* series : {&baseSeries, &displaySeries, &underlyingSeries, &series5s, &series15s, &series1m,
                            &series5m, &series15m, &series30m, &seriesDay})
    series->reset();
  barSeriesList.clear();
  impliedVolSeries.reset();
  primaryResults.clear();
  secondaryResults.clear();
  primaryFormulas.clear();
  secondaryFormulas.clear();
}

// Expects seriesMutex to be held, as switchContract and toggleRenkoOriginBars do. It neither locks
// nor posts a message; reloadFromFilesAndTell is the variant that does both.
void ZRContractStatistics::_reloadAndCalculateAll() {
  takeDownPlot("序列重载前摘树(_reloadAndCalculateAll)");
  if (chartRenderType == 2) {
    renkoBuilder.source = nullptr;
    renkoBuilder.bricks.reset();
  }
  // The order matters: the calculations read the reloaded bars, and the drawings, studies and
  // visible range follow once bars and results are in place.
  reloadSeries();
  calculateAll(false);
  recomputeDrawings();
  recalculateStudies();
  recomputeVisibleRange();
}

void ZRContractStatistics::reloadFromFilesAndTell(const char* takeDownText, bool replayBeganAgain) {
  {
    std::lock_guard lock(seriesMutex);
    takeDownPlot(takeDownText);
    reloadSeries(replayBeganAgain);
    calculateAll(false);
    recomputeDrawings();
    recalculateStudies();
    recomputeVisibleRange();
  }
  // Posted after the lock's scope has closed, so the message goes out only when the new series are
  // complete and seriesMutex is free.
  postToOwner(kChartModelChanged);
}

void ZRContractStatistics::loadDataSerialFromFileAndCalculate() {
  reloadFromFilesAndTell("序列重载前摘树(loadDataSerialFromFileAndCalculate)", false);
}

void ZRContractStatistics::reloadFromReplayStart() {
  reloadFromFilesAndTell("序列重载前摘树(reloadFromReplayStart)", true);
}

// Works in two stages: first the contract, skipped when the same one is already shown, then the
// strategy subscription and its overlay, which are handled on every call. A null contract clears
// the chart and ends any strategy binding.
void ZRContractStatistics::switchContract(const tillerbay::ZRContract* c, int64_t sid, int32_t leg) {
  QKClientProxy* proxy = clientProxy();
  if (c == nullptr || !c->sameAs(contract_.get())) {
    // Must come before setShownContract: the drawings are stored under the display key of the
    // contract still shown, and a later save would file them under the wrong one.
    saveOverlays();
    {
      std::lock_guard lock(seriesMutex);
      setShownContract(nullptr);
      domCore.reset();
      domQueue.reset();
      // Nothing of the contract being left may show with the next one, also when it has no bars.
      takeDownPlot("序列重载前摘树(switchContract)");
      dropSeries();
      if (c != nullptr) {
        setShownContract(c);
        _reloadAndCalculateAll();
      }
    }
    if (c != nullptr) {
      strategyName = contract_->contractName;
      domCore = DomCoreRegistry::instance().acquire(contract_.get());
      // The depth column draws the core's queue, shared with every chart of the contract.
      domQueue = domCore ? domCore->tickRing() : nullptr;
      // In the trace, -1 means there was no core or no ring, while 0 means a ring without ticks.
      int32_t queued = -1;
      long lastTickTime = 0;
      if (domCore) {
        if (const auto& ring = domCore->tickRing()) {
          // Head, count and slot are read under the ring's own lock so that they belong to the
          // same moment.
          std::shared_lock ringLock(ring->lock);
          queued = ring->count;
          if (ring->count > 0) {
            // The newest tick lies count - 1 slots after head, wrapping at the end: with head 6,
            // count 5 and capacity 8 it is slot 10 % 8 = 2.
            const auto& last = ring->ring[static_cast<std::size_t>((ring->head + ring->count - 1) % ring->capacity())];
            if (last) lastTickTime = static_cast<long>(last->marketData.receiveTimeSec);
          }
        }
      }
      TracePrint("[FENSHI-SWITCH] to=%s queueSize=%d lastTickX=%ld\n", contract_->contract, queued, lastTickTime);
      if (contract_->isMultiLeg) removeIndicator("VOL");
      clearOverlays();
      loadOverlays();
      // Set back to 1 first, so the previous contract's filter does not carry over when this one
      // has no saved positive value.
      domMinVolume = 1;
      if (ownerPane != nullptr) {
        const Json::Value byContract = ownerPane->readStateSection("byContract");
        if (byContract.isObject()) {
          const Json::Value& entry = byContract[contract_->displayKey()];
          if (entry.isObject() && entry["minVolume"].isInt() && entry["minVolume"].asInt() > 0)
            domMinVolume = entry["minVolume"].asInt();
        }
      }
      // The descriptor is read before the lock is taken; only the assignment and the publishing of
      // the formulas need seriesMutex.
      const SessionDescriptor bounds = readSessionDescriptor(contract_.get());
      std::lock_guard lock(seriesMutex);
      session = bounds;
      publishFormulas();
    }
  }

  // From here on only the strategy is handled. A strategy left behind gives its snapshot
  // subscription back, whether the contract went away, sid is 0 or another id takes over. With an
  // unchanged sid the subscription stays and only the overlay is bound again, for instance to
  // another leg.
  const int64_t old = strategyId;
  if (!contract_) {
    if (old != 0) {
      if (proxy != nullptr) proxy->unsubscribeStrategySnapshot(old);
      strategyId = 0;
    }
    return;
  }
  if (sid == 0) {
    if (old != 0) {
      if (proxy != nullptr) proxy->unsubscribeStrategySnapshot(old);
      strategyId = 0;
    }
    legIndex = -1;
    return;
  }
  if (sid != old) {
    // One reference of the snapshot subscription per bound strategy: the old one goes first.
    if (proxy != nullptr && old != 0) proxy->unsubscribeStrategySnapshot(old);
    strategyId = sid;
    if (proxy != nullptr) proxy->subscribeStrategySnapshot(sid);
  }
  // Its trigger lines are anchored at the period bars the ticks grow (the series lock comes before
  // the strategy registry's).
  std::lock_guard lock(seriesMutex);
  bindStrategyOverlay(leg);
}

// The lock is released for the save and taken again for the reload. The flag and window are stored
// as moveWindowAcrossRenko left them, before the reload; the clamp then fits the window to the new
// bar count.
void ZRContractStatistics::toggleRenkoOriginBars() {
  {
    std::lock_guard lock(seriesMutex);
    moveWindowAcrossRenko();
  }
  saveChartState();
  {
    std::lock_guard lock(seriesMutex);
    _reloadAndCalculateAll();
    clampVisibleWindow();
  }
  postToOwner(kChartModelChanged);
}

// Expects seriesMutex to be held. Window edges count bars back from the newest, which is 0, so
// begin is the older edge and the larger number. The window being left is remembered for its side,
// and the other side gets its own remembered window back if that is usable.
void ZRContractStatistics::moveWindowAcrossRenko() {
  const bool shown = isShowRenkoOriginKLine;
  (shown ? savedOriginWindow : savedBrickWindow) = {dataSerialBegin, dataSerialEnd};
  const std::pair<int32_t, int32_t> target = shown ? savedBrickWindow : savedOriginWindow;
  // A remembered window needs two non-negative edges and at least two bars: 120 and 0 span 121
  // bars and are taken, 5 and 5 span one and are not.
  if (target.first >= 0 && target.second >= 0 && target.first - target.second + 1 >= 2) {
    dataSerialBegin = target.first;
    dataSerialEnd = target.second;
  } else {
    const ZROHLCDataSerial* from = shown ? baseSeries.get() : renkoBuilder.bricks.get();
    const ZROHLCDataSerial* to = shown ? renkoBuilder.bricks.get() : baseSeries.get();
    if (from != nullptr && to != nullptr && from->count() > 0 && to->count() > 0) {
      // Carries an edge over by time. With 1000 bars, edge 99 is index 900; if that bar's time
      // falls on index 180 of 200 bricks, the new edge is 199 - 180 = 19. An edge outside the
      // series is clamped to its nearest end, and a negative search result counts as the newest
      // bar.
      const auto translate = [&](int32_t edge) {
        const int32_t index = std::clamp(from->count() - 1 - edge, 0, from->count() - 1);
        int32_t j = to->lowerBound(from->timeAt(index));
        if (j < 0) j = to->count() - 1;
        j = std::clamp(j, 0, to->count() - 1);
        return to->count() - 1 - j;
      };
      const int32_t newBegin = translate(dataSerialBegin);
      const int32_t newEnd = translate(dataSerialEnd);
      // If both edges land on the same bar, the old numbers stay rather than leaving a window of
      // one bar.
      if (newBegin - newEnd + 1 > 1) {
        dataSerialBegin = newBegin;
        dataSerialEnd = newEnd;
      }
    }
  }
  // Flips even when no window could be carried over, since the switch itself does not depend on
  // it.
  isShowRenkoOriginKLine = !shown;
}

// Solves one volatility per option bar, using the underlying's close at the same time. Without
// both series or a leg it returns what was built before, which may be null.
const ZRXYDataSeries* ZRContractStatistics::buildImpliedVolSeries() {
  const tillerbay::ZRContract* shown = contract_.get();
  if (!baseSeries || !underlyingSeries || shown == nullptr || shown->legList.empty()) return impliedVolSeries.get();
  const tillerbay::ZRContractLeg& leg = *shown->legList.front();
  const double rate = appSettings().optionInterestRate;
  // With q equal to r the cost of carry is zero, the form the model takes for an option on a
  // future.
  const double dividend = shown->contractType == 3 ? rate : 0.0;
  const int32_t n = baseSeries->count();
  if (!impliedVolSeries) {
    impliedVolSeries = std::make_unique<ZRXYDataSeries>("隐波", baseSeries->period, n);
  } else {
    // Refilled in place: the chart's plot holds this series.
    std::lock_guard<tillerbay::SeriesMutex> lock(impliedVolSeries->mutex);
    if (!impliedVolSeries->reserve(n)) return impliedVolSeries.get();
    // Old values are wiped first, so a bar that gets no result now does not show the last run's.
    std::fill(impliedVolSeries->values, impliedVolSeries->values + n, kIvNaN);
  }
  ZRXYDataSeries& iv = *impliedVolSeries;
  int32_t missing = 0, firstMissing = 0, lastMissing = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t t = baseSeries->times[i];
    iv.times[i] = t;
    const int32_t j = underlyingSeries->indexOf(t);
    if (j < 0) {
      // The previous value carried forward; the first bar keeps its NaN.
      if (i > 0) iv.values[i] = iv.values[i - 1];
      // Missing bars chain: if bars 10 and 11 have no underlying, both show bar 9's value, and a
      // NaN is carried on in the same way.
      if (missing++ == 0) firstMissing = t;
      lastMissing = t;
      continue;
    }
    options::BlackScholesModel model{};
    model.S = underlyingSeries->closes[j];
    model.K = leg.strike;
    model.r = rate;
    // The same 0.1 stands in the d2 line below, because d2 is d1 minus sigma times the root of T;
    // change both together.
    model.sigma = 0.1;
    model.q = dividend;
    model.T = options::yearFractionToExpiry(t, shown->expireDate);
    model.d1 = model.computeD1();
    model.d2 = model.d1 - 0.1 * std::sqrt(model.T);
    // The solver's failure value is no volatility: the line leaves a gap there.
    const double solved = model.impliedVolatility(leg.cp, baseSeries->closes[i], 1e-6);
    iv.values[i] = solved > options::kImpliedVolFailed ? solved : kIvNaN;
  }
  if (missing > 0) {
    const uint64_t count = missingUnderlyingReports.fetch_add(1, std::memory_order_relaxed) + 1;
    if (printedOccurrence(count))
      TracePrintUtf8("[隐波] [!] %s 标的序列缺 %d/%d 根(x=%ld..%ld), 这些点的 IV 是**沿用上一根**(第%llu次) 标的=%s 标的序列长度=%d\n",
                     shown->contract, missing, n, static_cast<long>(firstMissing), static_cast<long>(lastMissing),
                     static_cast<unsigned long long>(count), shown->underlying, underlyingSeries->count());
  }
  return impliedVolSeries.get();
}

// A line whose two x values are equal ends at its own second point. Any other is extended level at
// y1 to the newest bar of the chosen series; without bars its remote end stays as it was.
void ZRContractStatistics::anchorTriggerLine(StrategyTriggerLine& line) const {
  if (line.x2 == line.x1) {
    line.remoteX = line.x2;
    line.remotePrice = line.y2;
    return;
  }
  catchUpPeriodSeries();
  // A start within the last 86400 seconds, one day, uses the 5-second bars, an older one the
  // 1-minute bars. A line begun an hour ago therefore ends at the newest 5-second bar.
  const bool recent = static_cast<int64_t>(line.x1) > nowSeconds() - 86400;
  const ZROHLCDataSerial* series = recent ? series5s.get() : series1m.get();
  if (series == nullptr || series->count() == 0) return;
  line.remoteX = series->times[series->count() - 1];
  line.remotePrice = line.y1;
  TracePrint("trigerline remoteX:%f remotePrice: %f\n", static_cast<double>(line.remoteX), line.remotePrice);
}

std::vector<std::shared_ptr<StrategyTriggerLine>> ZRContractStatistics::triggerLinesForStrategy(int64_t strategy) const {
  std::vector<std::shared_ptr<StrategyTriggerLine>> lines = snapshotOfClientTriggerLinesOfStrategy(strategy);
  // The chart's own line joins with a deleter that does nothing, since the chart keeps ownership.
  // The returned pointer does not keep that line alive, so it must not be used after the chart
  // drops it.
  if (chartTriggerLine != nullptr && chartTriggerLine->strategy_id == strategy)
    lines.emplace_back(chartTriggerLine, [](StrategyTriggerLine*) {});
  return lines;
}

}  // namespace chart::model
