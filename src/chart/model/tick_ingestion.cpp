// Live ticks into the chart's bars (on the delivery thread, under seriesMutex) and the deferred work
// they leave for the UI thread in pendingFlags.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "chart/engine/render/layer_compositor.h"
#include "chart/engine/series/bar_periods.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/chart_model_owner.h"
#include "chart/model/overlays/overlay_reanchor.h"
#include "chart/model/thinned_log.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/frontend_services.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "core/trace_print_utf8.h"
#include "core/trading_session.h"
#include "shared/records/qk_tick.h"

namespace chart::model {

using tillerbay::ZROHLCDataSerial;

namespace {

std::atomic<uint64_t> droppedTicks{0};

// The bar keys of one tick, by the session's bar rule unless the session never filters (then on
// China time without session rules): the time is broken down once and each period keyed once, as a
// tick reaches every period series of the chart and several of them share a period.
class TickBarKeys {
 public:
  TickBarKeys(int64_t time, const SessionDescriptor& s)
      : time_(time),
        sessionMode_(!s.isOpenctpSim),
        cffex_(sessionMode_ && s.isCffex),
        dayClose_(sessionMode_ ? s.dayCloseHhmm : -1),
        nightClose_(sessionMode_ ? s.nightCloseHhmm : -1),
        zoneOffset_(sessionMode_ ? s.tzOffsetSeconds : 28800) {}

  int32_t of(int32_t period) {
    for (int i = 0; i < count_; ++i)
      if (periods_[i] == period) return keys_[i];
    if (!brokenDown_) {
      valid_ = breakDownAtZone(time_, zoneOffset_, &wall_);
      brokenDown_ = true;
    }
    if (!valid_) return static_cast<int32_t>(time_);  // before 1970 on the wall clock: the time itself
    const int32_t key =
        tillerbay::computeBarTimeAt(wall_, period, true, sessionMode_, cffex_, dayClose_, nightClose_, zoneOffset_);
    remember(period, key);
    return key;
  }
  // A key already known for this time (the previous tick's, when it came in the same second).
  void remember(int32_t period, int32_t key) {
    if (count_ < kSlots) {
      periods_[count_] = period;
      keys_[count_++] = key;
    }
  }

 private:
  static constexpr int kSlots = 12;
  int64_t time_;
  bool sessionMode_;
  bool cffex_;
  int32_t dayClose_;
  int32_t nightClose_;
  int32_t zoneOffset_;
  ZoneTime wall_{};
  bool brokenDown_ = false;
  bool valid_ = false;
  int count_ = 0;
  int32_t periods_[kSlots] = {};
  int32_t keys_[kSlots] = {};
};

bool sameRules(const SessionDescriptor& a, const SessionDescriptor& b) {
  return a.isOpenctpSim == b.isOpenctpSim && a.isCffex == b.isCffex && a.dayCloseHhmm == b.dayCloseHhmm &&
         a.nightCloseHhmm == b.nightCloseHhmm && a.tzOffsetSeconds == b.tzOffsetSeconds;
}

void mergeInto(ZROHLCDataSerial& series, TickBarKeys& keys, double price, double volume) {
  series.mergeBarAtKey(keys.of(series.period), price, price, price, price, volume);
}

// The ticks of one second folded together merge as those ticks one by one would: the first opens,
// the last closes, and the series' price range sees every price of them.
template <typename Second>
void mergeSecond(ZROHLCDataSerial& series, TickBarKeys& keys, const Second& s) {
  series.mergeBarAtKey(keys.of(series.period), s.open, s.high, s.low, s.close, s.volume);
  if (s.high > series.maxValue) series.maxValue = s.high;
  if (s.low < series.minValue) series.minValue = s.low;
}

}  // namespace

uint64_t droppedChartTicks() noexcept { return droppedTicks.load(std::memory_order_relaxed); }

void ZRContractStatistics::ingestTick(const QKTick& tick) {
  std::lock_guard lock(seriesMutex);
  tillerbay::ZRContract* shown = contract_.get();
  if (shown != nullptr && tick.exchangeType != shown->exchange_type) return;
  if (tick.lastPrice == 0.0) return;
  const int64_t time = tick.receiveTimeSec;
  if (!session.isOpenctpSim && isOutsideTradingSession(time, session.isCffex, session.dayCloseHhmm,
                                                       session.nightCloseHhmm, session.tzOffsetSeconds))
    return;
  const double volume = tick.volumeDelta > 0 ? tick.volumeDelta : 0;
  TickBarKeys keys(time, session);
  // A bar key depends on the second and the rules alone: a tick in the same second as the one before
  // takes its base bar key.
  if (lastBaseKey_.set && lastBaseKey_.time == time && sameRules(lastBaseKey_.rules, session))
    keys.remember(lastBaseKey_.period, lastBaseKey_.key);

  if (underlyingSeries && shown != nullptr && shown->underlying[0] != '\0' &&
      std::strcmp(shown->underlying, shown->contract) != 0 &&
      std::strncmp(tick.instrumentId, shown->underlying, sizeof tick.instrumentId) == 0)
    mergeInto(*underlyingSeries, keys, tick.lastPrice, volume);

  if (shown == nullptr) return;
  if (!shown->tickSeen) shown->tickSeen = shown->hasTick();
  if (!shown->tickSeen) return;
  startSeriesForTicks();
  if (!displaySeries) return;

  const bool priceMode =
      std::any_of(shown->legList.begin(), shown->legList.end(), [](const auto& leg) { return leg->priceMode != 0; });
  const tillerbay::ContractQuoteSides quotes = quoteSlot_.read(*shown, priceMode);
  const double value = quotes.last;
  // A spread may be zero or negative; a single contract's price may not.
  if (!std::isfinite(value) || (!shown->isMultiLeg && value <= 0)) {
    logDroppedTick(*shown, value, tick);
    return;
  }
  askQuote = quotes.ask;
  bidQuote = priceMode ? askQuote : quotes.bid;
  askVolume1 = shown->isMultiLeg ? tick.askVolume1 : 0;
  bidVolume1 = shown->isMultiLeg ? tick.bidVolume1 : 0;

  // Every period series takes every tick, so a study at another period sees the same prices the
  // chart does; inside the base bar they take them when next read, all of them before the next base
  // bar is reported. Only a new base bar asks for recalculation.
  bool newBar = false;
  if (baseSeries) {
    const int32_t before = baseSeries->count();
    const int32_t key = keys.of(baseSeries->period);
    baseSeries->mergeBarAtKey(key, value, value, value, value, volume);
    lastBaseKey_ = {true, time, baseSeries->period, key, session};
    newBar = baseSeries->count() != before;
    holdBackForPeriodSeries(time, value, volume);
    if (newBar) catchUpPeriodSeries();
  }
  const int32_t last = displaySeries->count() - 1;
  const bool outOfRange = last < 0 || value > displaySeries->maxValue || value < displaySeries->minValue;
  const bool volumeSpike = last >= 0 && displaySeries->volumes[last] + volume > displaySeries->maxVolume;
  mergeInto(*displaySeries, keys, value, volume);
  if (newBar) {
    tillerbay::reanchorOnNewBar(overlayList.shapes, drawingsView_);
    refreshTriggerLineAnchors();
    pendingFlags.fetch_or(kPendingRefresh | kPendingRecalculate | kPendingNotifyDom, std::memory_order_acq_rel);
    return;
  }
  if (chartView == nullptr || !chartView->plot) return;
  if (outOfRange || volumeSpike) {
    if (volumeSpike) showLastVolume();
    pendingFlags.fetch_or(kPendingRefresh, std::memory_order_acq_rel);
  } else {
    pendingFlags.fetch_or(kPendingRedraw, std::memory_order_acq_rel);
  }
}

void ZRContractStatistics::holdBackForPeriodSeries(int64_t time, double price, double volume) {
  PeriodTickBacklog& held = periodBacklog_;
  if (held.count > 0) {
    PeriodTickBacklog::Second& s = held.seconds[held.count - 1];
    if (s.time == time) {
      if (price > s.high) s.high = price;
      if (price < s.low) s.low = price;
      s.close = price;
      s.volume += volume;
      return;
    }
  }
  if (held.count == PeriodTickBacklog::kCapacity) catchUpPeriodSeries();
  held.seconds[held.count++] = {time, price, price, price, price, volume};
}

void ZRContractStatistics::catchUpPeriodSeries() const {
  PeriodTickBacklog& held = periodBacklog_;
  if (held.count == 0) return;
  const int n = held.count;
  held.count = 0;
  ZROHLCDataSerial* const periods[] = {series5s.get(),  series15s.get(), series1m.get(), series5m.get(),
                                       series15m.get(), series30m.get(), seriesDay.get()};
  for (int i = 0; i < n; ++i) {
    TickBarKeys keys(held.seconds[i].time, session);
    for (ZROHLCDataSerial* series : periods)
      if (series != nullptr) mergeSecond(*series, keys, held.seconds[i]);
  }
}

void ZRContractStatistics::showLastVolume() {
  const int32_t last = displaySeries->count() - 1;
  for (const auto& r : secondaryResults) {
    if (r->name != "VOL" || r->outputs.empty()) continue;
    const auto& series = r->outputs.front()->mainSeries;
    if (series && series->count() > 0) series->values[series->count() - 1] = displaySeries->volumes[last];
    return;
  }
}

void ZRContractStatistics::logDroppedTick(const tillerbay::ZRContract& shown, double value, const QKTick& tick) const {
  const uint64_t n = droppedTicks.fetch_add(1, std::memory_order_relaxed) + 1;
  if (!printedOccurrence(n)) return;
  std::string legs;
  if (shown.isMultiLeg) {
    char part[160];
    for (std::size_t k = 0; k < shown.legList.size() && k < 4; ++k) {
      const auto& leg = *shown.legList[k];
      // What the proxy's cache holds of the leg, to tell a missing quote from a bad one.
      QKTick cached{};
      tillerbay::ContractClientProxy* proxy = tillerbay::contractClientProxy();
      const bool hit = proxy != nullptr && proxy->findContract(shown.exchange_type, leg.contract, cached);
      std::snprintf(part, sizeof part, " 腿%zu:%s(%s,last=%g,c=%d)", k, leg.contract, hit ? "命中" : "cache未命中",
                    hit ? cached.lastPrice : 0.0, leg.contractInfo != nullptr ? 1 : 0);
      if (legs.size() + std::strlen(part) >= 144) break;
      legs += part;
    }
  }
  TracePrintUtf8("[K线摄入] [!] strategyValue=%g 丢弃(第%llu次) contract=%s ex=%d isMultiLeg=%d tick.last=%g%s\n", value,
                 static_cast<unsigned long long>(n), shown.contract, static_cast<int>(shown.exchange_type),
                 shown.isMultiLeg ? 1 : 0, tick.lastPrice, legs.c_str());
}

void ZRContractStatistics::runDeferredWork() {
  const uint32_t bits = pendingFlags.exchange(0, std::memory_order_acq_rel);
  // A redraw or a refresh follows a tick merged into the current bar: the indicators take it too, or
  // what they show would depend on whether the last new bar's recalculation happened to run before
  // or after it.
  if ((bits & (kPendingRedraw | kPendingRefresh)) != 0) indicatorsBehind_ = true;
  if (bits == 0 && !indicatorsBehind_) return;
  const bool ready = chartView != nullptr && !chartView->building && ownerPane != nullptr && ownerPane->busyCount() == 0;
  // A busy chart keeps its recalculation, refresh and the indicators' catching up for a run once it
  // is ready, which its pane is asked for (no further tick may come to ask).
  if (!ready) {
    const uint32_t kept = bits & (kPendingRecalculate | kPendingRefresh);
    if (kept != 0) pendingFlags.fetch_or(kept, std::memory_order_acq_rel);
    if ((kept != 0 || indicatorsBehind_) && ownerPane != nullptr) ownerPane->requestDeferredWork();
  }
  bool caughtUp = false;
  // A tick inside the current bar that moved no axis: only the last bar, its values and the painters
  // on the realtime layer change, and that layer alone is drawn again.
  const bool insideTheBar = (bits & kPendingRedraw) != 0 && (bits & (kPendingRefresh | kPendingRecalculate)) == 0;
  bool realtimeOnly = false;
  if (ready && (bits & kPendingRecalculate) != 0) {
    std::lock_guard lock(seriesMutex);
    calculateAll(true);
  } else if (ready && indicatorsBehind_) {
    // One bar's work per formula: the lists continue from their last run over the same bars. The
    // renko display recalculates in full with each brick instead.
    std::lock_guard lock(seriesMutex);
    caughtUp = displaySeries && displaySeries->count() > 0 && chartRenderType != 2;
    if (caughtUp) runIndicatorLists(true);
    indicatorsBehind_ = false;
  }
  if (ready && insideTheBar) {
    std::lock_guard lock(seriesMutex);
    realtimeOnly = chartView->lastValuesInsideValueAxes();
  }
  if (ready && !realtimeOnly && ((bits & kPendingRefresh) != 0 || caughtUp)) {
    if ((bits & kPendingRefresh) != 0) {
      std::lock_guard lock(seriesMutex);
      updateStudies();
    }
    ownerPane->refreshAfterNewData();
  }
  if ((bits & kPendingRedraw) != 0 && chartView != nullptr && chartView->pane != nullptr) {
    if (realtimeOnly) {
      // The renderers take the last bar's new values when the realtime layer draws them.
      if (chartView->plot) chartView->plot->setRenderersNeedPrepare(true);
      chartView->onRealtimeTick();
    } else {
      chartView->pane->layerCompositor().markAllDirty();
    }
  }
  if ((bits & kPendingNotifyDom) != 0 && ownerPane != nullptr) ownerPane->postToDomPanes(kNewBarToDomPanes);
}

}  // namespace chart::model
