// The built-in studies over the price plot: computed in full after a reload, extended after new
// data, and handed to the renderers as fresh records; the chart view's renderers are then pointed at
// them (a renderer holds its record weakly, so one left on a replaced record would draw nothing).

#include <algorithm>
#include <cmath>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/view/d2d_xy_chart_view.h"
#include "chart/model/trend_channel_signals.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/frontend_contract_tables.h"
#include "contract/zr_contract.h"
#include "formula/indicators/chanlun_core.h"
#include "formula/indicators/cluster_band_core.h"
#include "formula/indicators/kama_core.h"
#include "formula/indicators/phi_smoother_core.h"
#include "formula/indicators/wtboll_core.h"
#include "formula/indicators/xtrend_core.h"
#include "formula/studies/chart_study_records.h"
#include "formula/studies/ema_colour_study.h"
#include "formula/studies/fractal_study.h"
#include "formula/studies/line_break_core.h"
#include "formula/studies/pattern_channel_core.h"
#include "formula/studies/trend_channel_study.h"
#include "shared/records/contract_trade_info.h"

namespace chart::model {

using tillerbay::ZROHLCDataSerial;

// Every core exists from construction on, so the methods below dereference them without a null
// check. clusterAi serves period 0, and each further period has its own core in clusterAiAt, so no
// period overwrites another's results.
StudyCores::StudyCores()
    : wtBoll(std::make_unique<tillerbay::WtBollCore>()),
      clusterAi(std::make_unique<tillerbay::ClusterAiCore>()),
      kama(std::make_unique<tillerbay::KamaCore>()),
      lineBreak(std::make_unique<tillerbay::LineBreakCore>()),
      ema(std::make_unique<tillerbay::EMACore>()),
      xTrend(std::make_unique<tillerbay::XTrendCore>()),
      phiSmoother(std::make_unique<tillerbay::PhiSmootherCore>()),
      chanlun(std::make_unique<tillerbay::ChanlunCore>()),
      fenxin(std::make_unique<tillerbay::FenxinCore>()),
      patternChannel(std::make_unique<tillerbay::PatternChannelCore>()),
      studyPairA(std::make_unique<tillerbay::TrendChannelCore>()),
      studyPairB(std::make_unique<tillerbay::TrendChannelCore>()) {
  for (auto& core : clusterAiAt) core = std::make_unique<tillerbay::ClusterAiCore>();
  studyPairA->signalRoutine = computeTrendChannelSignals;
  studyPairB->signalRoutine = computeTrendChannelSignals;
}

// Defined here, where the core headers are included, because unique_ptr can delete only a complete
// type.
StudyCores::~StudyCores() = default;

namespace {

// The tick and bar period are set on the core before calculate, which gets only the arrays and the
// count. Rewriting both on each run keeps values of an earlier contract or period out of the
// result.
void calculateOver(tillerbay::TrendChannelCore& core, const ZROHLCDataSerial& bars, double tick) {
  core.priceTick = tick;
  core.kind = bars.period;
  core.calculate(bars.times, bars.highs, bars.lows, bars.closes, bars.volumes, bars.count());
}

// The bars of the renko chart's bricks when it shows them, else the display bars.
const ZROHLCDataSerial* kamaInput(const ZRContractStatistics& m) {
  // Bricks that are not built yet fall back to the display bars, which can be null too, so callers
  // test the result.
  return m.chartRenderType == 2 && m.renkoBuilder.bricks ? m.renkoBuilder.bricks.get() : m.displaySeries.get();
}

}  // namespace

// Never returns zero or less: 1.0 stands in when there is no contract or no usable step. A
// combination takes the finest step of its legs. With legs at 0.5, 0.2 and 1, smallest goes 0,
// 0.5, 0.2 and stays there; zero marks that no leg has counted yet.
double ZRContractStatistics::studyTick() const {
  const tillerbay::ZRContract* shown = contract_.get();
  if (shown == nullptr) return 1.0;
  if (!shown->isMultiLeg) return shown->minTick > 0 ? shown->minTick : 1.0;
  double smallest = 0;
  for (const auto& leg : shown->legList) {
    const auto info = tillerbay::findContractTradeInfo(leg->contract, leg->contractType,
                                                       static_cast<int>(shown->exchange_type));
    if (info && info->minTick > 0 && (smallest == 0 || info->minTick < smallest)) smallest = info->minTick;
  }
  return smallest > 0 ? smallest : 1.0;
}

// Bit 0 of supertrendMask selects period 0, and bits 1 to 4 select the entries of kPeriods in
// order. The map is cleared first, so a period whose bit was switched off loses its record. A mask
// of 5 gives records for period 0 and, as 2 << 1 is 4, for period 8.
void ZRContractStatistics::recalculateClusterAi() {
  static constexpr int32_t kPeriods[] = {6, 8, 10, 11};
  const double tick = studyTick();
  supertrendStates.clear();
  if ((supertrendMask & 1) != 0) {
    studies.clusterAi->priceTick = tick;
    studies.clusterAi->calculate(getSeriesForPeriod(0));
    supertrendStates[0] = tillerbay::chartStudyRecord(*studies.clusterAi);
  }
  for (int k = 0; k < 4; ++k) {
    if ((supertrendMask & (2 << k)) == 0) continue;
    tillerbay::ClusterAiCore& core = *studies.clusterAiAt[static_cast<std::size_t>(k)];
    core.priceTick = tick;
    core.calculate(getSeriesForPeriod(kPeriods[k]));
    supertrendStates[kPeriods[k]] = tillerbay::chartStudyRecord(core);
  }
}

// Without bars both cores are reset, yet their records are still published, so the results of
// earlier bars do not linger in the model.
void ZRContractStatistics::recalculateStudyPair() {
  const tillerbay::ZRContract* shown = contract_.get();
  const double tick = shown != nullptr && shown->minTick > 0 ? shown->minTick : 1.0;
  tillerbay::TrendChannelCore& a = *studies.studyPairA;
  tillerbay::TrendChannelCore& b = *studies.studyPairB;
  const ZROHLCDataSerial* bars = displaySeries && displaySeries->count() > 0 ? displaySeries.get() : nullptr;
  if (bars != nullptr) calculateOver(a, *bars, tick);
  else a.reset();
  if (bars != nullptr && studyPairFactor > 0) {
    // The second length is derived from the first on each run and so follows a change of it: a
    // factor of 3 on a length of 20 gives 60. A factor of zero or less switches the second channel
    // off.
    b.length = studyPairFactor * a.length;
    calculateOver(b, *bars, tick);
  } else {
    b.reset();
  }
  trendChannelState = tillerbay::chartStudyRecord(a);
  trendChannelSecondState = tillerbay::chartStudyRecord(b);
}

// The parameters reach the core even if the period has no series; the old record then stays, and
// the next calculation on this core uses the new values.
void ZRContractStatistics::recalculateKama() {
  studies.kama->n1 = static_cast<int32_t>(kamaN1);
  studies.kama->n2 = static_cast<int32_t>(kamaN2);
  studies.kama->power1 = kamaPower1;
  studies.kama->power2 = kamaPower2;
  if (const ZROHLCDataSerial* series = getSeriesForPeriod(kamaPeriod)) {
    studies.kama->calculateKAMACoreFull(*series);
    kamaState = tillerbay::chartStudyRecord(*studies.kama);
  }
  if (chartView != nullptr) chartView->rebindStudies();
}

// The length is stored and saved even while the EMA is hidden; only a shown study is recomputed.
// That takes a full calculation, since a new length changes the values at old bars too.
void ZRContractStatistics::setEmaSlow(int32_t n) {
  emaSlow = n;
  saveChartState();
  if (!showEma) return;
  studies.ema->L1 = static_cast<int32_t>(emaFast);
  studies.ema->L2 = static_cast<int32_t>(emaSlow);
  studies.ema->periodCode = emaPeriod;
  studies.ema->calculate(getSeriesForPeriod(emaPeriod));
  emaState = tillerbay::chartStudyRecord(*studies.ema);
  if (chartView != nullptr) chartView->rebindStudies();
}

// Hidden studies are skipped and keep the record they had. The view is rebound once, after the
// last record was replaced; an earlier call would leave renderers on records replaced after it.
void ZRContractStatistics::recalculateStudies() {
  if (showWeightBool) {
    if (const ZROHLCDataSerial* series = getSeriesForPeriod(studies.wtBoll->sourcePeriod)) {
      studies.wtBoll->calculate(series, series->count() - 1, 1000);
      weightBoolState = tillerbay::chartStudyRecord(*studies.wtBoll);
    }
  }
  if (showSupertrend) recalculateClusterAi();
  if (showKama) {
    if (const ZROHLCDataSerial* series = kamaInput(*this)) {
      studies.kama->calculateKAMACoreFull(*series);
      kamaState = tillerbay::chartStudyRecord(*studies.kama);
    }
  }
  if (showLineBreak) recalculateLineBreak();
  if (showStudyPair || showTrendChannel) recalculateStudyPair();
  if (showPatternChannel) recalculatePatternChannel(false);
  if (showFenxin) recalculateFenxin();
  if (showEma) {
    studies.ema->calculate(getSeriesForPeriod(studies.ema->periodCode));
    emaState = tillerbay::chartStudyRecord(*studies.ema);
  }
  if (showXTrend) {
    studies.xTrend->calculate(displaySeries.get());
    xtrendState = tillerbay::chartStudyRecord(*studies.xTrend);
  }
  if (showPhiSmoother) {
    studies.phiSmoother->setInput(displaySeries.get());
    phiSmootherState = tillerbay::chartStudyRecord(*studies.phiSmoother);
  }
  if (showChanlun) recalculateChanlun();
  if (chartView != nullptr) chartView->rebindStudies();
}

// Only some cores are extended here; others, such as the cluster and trend channel studies, go
// through the same routines as in the full pass. Either way the records are replaced, so the
// closing rebind is needed here too.
void ZRContractStatistics::updateStudies() {
  if (showWeightBool) {
    studies.wtBoll->update(getSeriesForPeriod(studies.wtBoll->sourcePeriod), 2);
    weightBoolState = tillerbay::chartStudyRecord(*studies.wtBoll);
  }
  if (showSupertrend) recalculateClusterAi();
  if (showKama) {
    if (const ZROHLCDataSerial* series = kamaInput(*this)) {
      studies.kama->calculateIncremental(*series, chartRenderType == 2 ? 1 : 2);
      kamaState = tillerbay::chartStudyRecord(*studies.kama);
    }
  }
  if (showLineBreak) recalculateLineBreak();
  if (showStudyPair || showTrendChannel) recalculateStudyPair();
  if (showPatternChannel) recalculatePatternChannel(true);
  if (showEma) {
    if (const ZROHLCDataSerial* series = getSeriesForPeriod(studies.ema->periodCode)) {
      studies.ema->update(series);
      emaState = tillerbay::chartStudyRecord(*studies.ema);
    }
  }
  if (showXTrend) {
    studies.xTrend->update(displaySeries.get(), 2);
    xtrendState = tillerbay::chartStudyRecord(*studies.xTrend);
  }
  // The smoother is refreshed only when a record already exists, so this method never makes the
  // first one. As in the full pass, it is given the whole display series.
  if (showPhiSmoother && phiSmootherState) {
    studies.phiSmoother->setInput(displaySeries.get());
    phiSmootherState = tillerbay::chartStudyRecord(*studies.phiSmoother);
  }
  if (showChanlun) recalculateChanlun();
  if (chartView != nullptr) chartView->rebindStudies();
}

}  // namespace chart::model
