// What the chart shows from its bars: the display series (bars or renko bricks), the visible window,
// both indicator lists and an option's payoff model.

#include <algorithm>

#include "app/app_settings.h"
#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/model/zr_contract_statistics.h"
#include "contract/zr_contract.h"
#include "core/china_time.h"
#include "formula/studies/chart_study_records.h"
#include "options/payoff/payoff_model.h"
#include "transport/proxy/client_strategy_map.h"

namespace chart::model {

using tillerbay::ZROHLCDataSerial;

namespace {

// Replaces `into` by a copy of `from` (cloned when there is none yet).
void copyInto(std::unique_ptr<ZROHLCDataSerial>& into, const ZROHLCDataSerial& from) {
  // Guards against copying a series onto itself.
  if (into.get() == &from) return;
  if (into) {
    into->copyFrom(from);
  } else {
    into.reset(from.clone());
  }
}

}  // namespace

// Rebuilds everything derived from the base series, in dependency order: the bricks, the displayed
// copy, the visible indices, the indicators over that copy, then the payoff model.
void ZRContractStatistics::calculateAll(bool recalculate) {
  if (!baseSeries) return;
  const bool renko = chartRenderType == 2;
  const ZROHLCDataSerial* source = baseSeries.get();
  if (renko) {
    // Bricks need a positive tick, so a missing contract or a zero minimum tick falls back to 1.
    renkoBuilder.priceTick = contract_ && contract_->minTick > 0 ? contract_->minTick : 1.0;
    renkoBuilder.ticksPerBrick = renkoTick;
    renkoBuilder.source = baseSeries.get();
    if (!renkoBuilder.bricks) {
      renkoBuilder.buildRenkoSeries();
    } else {
      renkoBuilder.updateRenkoSeries();
    }
    // With the original bars shown, the base series stays the source and the bricks are only
    // published through renkoState.
    if (!isShowRenkoOriginKLine) source = renkoBuilder.bricks.get();
    renkoState = tillerbay::chartStudyRecord(renkoBuilder);
  }
  if (source == nullptr) {
    bars = nullptr;
    displaySeries.reset();
    return;
  }
  // An existing display series is filled in place, so its address stays the same from one
  // calculation to the next.
  copyInto(displaySeries, *source);
  bars = displaySeries.get();
  lastCloseBars = displaySeries.get();
  const int32_t n = displaySeries->count();
  if (n == 0) return;

  if (renko && !isShowRenkoOriginKLine) {
    const int32_t nb = baseSeries->count();
    const int32_t lastBase = std::max(nb - 1, 0);
    // The window offsets count base bars, not bricks, so the window is carried over by time. With
    // 500 base bars, begin 99 and end 0 pick bars 400 and 499, whose times are then looked up
    // among the bricks.
    const int32_t tb = baseSeries->timeAt(std::min(std::max(nb - dataSerialBegin - 1, 0), lastBase));
    const int32_t te = baseSeries->timeAt(std::min(std::max(nb - std::max(dataSerialEnd, 0) - 1, 0), lastBase));
    const int32_t i = displaySeries->lowerBound(tb);
    const int32_t j = displaySeries->lowerBound(te);
    // A negative lookup result is taken as the last brick.
    const int32_t last = j < 0 ? n - 1 : std::min(j, n - 1);
    visibleLast = last;
    visibleFirst = std::max(std::min(i < 0 ? n - 1 : std::min(i, n - 1), last), 0);
    // The view shows the bricks over this window.
    renkoFirst = visibleFirst;
    renkoLast = visibleLast;
  } else {
    // Turns offsets from the last bar into indices: with 300 bars, begin 119 and end 20 give 180
    // to 279. A begin of 400 would give −101 and is held at 0.
    visibleFirst = std::min(std::max(n - dataSerialBegin - 1, 0), n - 1);
    visibleLast = std::max(std::min(n - dataSerialEnd - 1, n - 1), visibleFirst);
  }

  // The underlying gets the same offsets, counted from its own last bar and limited to its own
  // length.
  if (underlyingSeries && underlyingSeries->count() > 0) {
    const int32_t m = underlyingSeries->count();
    const int32_t first = std::min(std::max(m - dataSerialBegin - 1, 0), m - 1);
    const int32_t last = std::min(std::max(m - dataSerialEnd - 1, first), m - 1);
    underlyingSeries->updateRange(first, last);
  }
  if (renko && isShowRenkoOriginKLine) displaySeries->setName("originK");

  // On a Renko chart the incremental argument is false whatever the caller passed.
  runIndicatorLists(recalculate && !renko);

  updatePayoffModel();
  clampVisibleWindow();
}

void ZRContractStatistics::runIndicatorLists(bool incremental) {
  // These lists only borrow the formulas; the instance lists keep ownership. Both lists are
  // calculated before publishing, so the view gets primary and secondary results of the same run.
  std::vector<ZRFormula*> primary, secondary;
  for (const auto& f : primaryFormulaInstances) primary.push_back(f.get());
  for (const auto& f : secondaryFormulaInstances) secondary.push_back(f.get());
  calculateIndicatorList(displaySeries.get(), primary, true, incremental);
  calculateIndicatorList(displaySeries.get(), secondary, false, incremental);
  publishFormulas();
  indicatorsBehind_ = false;
}

void ZRContractStatistics::updatePayoffModel() {
  const tillerbay::ZRContract* shown = contract_.get();
  const bool option = shown != nullptr && !shown->isMultiLeg && (shown->contractType == 1 || shown->contractType == 3) &&
                      shown->callOrPut != 0;
  if (!option) {
    payoffModel.reset();
    return;
  }
  // An option whose underlying has no bars yet keeps the payoff model it had, if any; only a
  // contract that isn't a single option drops it.
  if (!underlyingSeries || underlyingSeries->count() == 0) return;
  if (!payoffModel) {
    payoffModel = std::make_unique<options::OptionPayoffModel>();
    // A negative setting leaves the model's own default rate in place.
    if (appSettings().optionInterestRate >= 0) payoffModel->riskFreeRate = appSettings().optionInterestRate;
  }
  // The underlying price is written to a clone, so the shown contract isn't changed.
  std::unique_ptr<tillerbay::ZRContract> copy(shown->clone());
  copy->underlyingPrice = underlyingSeries->valueAt(underlyingSeries->count() - 1);
  // Quantities and prices are carried over leg by leg, up to the shorter of the two lists.
  for (std::size_t k = 0; k < copy->legList.size() && k < shown->legList.size(); ++k) {
    copy->legList[k]->num = shown->legList[k]->num;
    copy->legList[k]->price = shown->legList[k]->price;
    copy->legList[k]->prePrice = shown->legList[k]->prePrice;
  }
  // Valued at the whole hour, as every owner of a payoff model does, so the curves stay put within it.
  payoffModel->valuationTime = static_cast<int32_t>(floorToHour(nowSeconds(), 28800));
  const std::shared_ptr<FutureStrategy> strategy = strategyId != 0 ? getClientFutureStrategy(strategyId) : nullptr;
  // release() gives up this function's ownership of the clone. The strategy is null when
  // strategyId is 0.
  payoffModel->setCombination(copy.release(), strategy.get());
}

}  // namespace chart::model
