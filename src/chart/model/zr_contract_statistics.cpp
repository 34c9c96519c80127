/*
 * Binds the model to its own contract copy, picks the bar series for a study period, keeps the
 * visible window inside the loaded bars and takes the model down in order. The window is held as
 * offsets back from the newest bar, so begin is normally the larger number.
 */
#include "chart/model/zr_contract_statistics.h"

#include <algorithm>

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "chart/model/chart_model_owner.h"
#include "chart/model/dom/ctp_dom_core.h"
#include "contract/zr_contract.h"
#include "formula/indicators/chanlun_core.h"
#include "formula/indicators/cluster_band_core.h"
#include "formula/indicators/kama_core.h"
#include "formula/indicators/phi_smoother_core.h"
#include "formula/indicators/wtboll_core.h"
#include "formula/indicators/xtrend_core.h"
#include "formula/studies/ema_colour_study.h"
#include "formula/studies/line_break_core.h"
#include "options/payoff/payoff_model.h"
#include "transport/proxy/client_proxy.h"

namespace chart::model {

using tillerbay::ZROHLCDataSerial;

ZRContractStatistics::~ZRContractStatistics() {
  if (strategyId != 0) {
    if (QKClientProxy* proxy = clientProxy()) proxy->unsubscribeStrategySnapshot(strategyId);
    strategyId = 0;
  }
  // From here on postToOwner does nothing.
  ownerPane = nullptr;
  // The view may still hold pointers into what goes below.
  resetDisplayPointers();
  // The view's pointer to the drawings goes before the drawings themselves.
  overlays = nullptr;
  clearOverlays();
  primaryFormulas.clear();
  secondaryFormulas.clear();
  renkoBuilder.source = nullptr;
}

void ZRContractStatistics::resetDisplayPointers() {
  bars = nullptr;
  lastCloseBars = nullptr;
  underlyingBars = nullptr;
}

void ZRContractStatistics::setShownContract(const tillerbay::ZRContract* c) {
  // The old legs are cleared before c is cloned, so c must be another object than the shown
  // contract.
  if (contract_) contract_->clearLegs();
  contract_.reset(c != nullptr ? c->clone() : nullptr);
  contract = contract_.get();
  accountId = contract_ ? contract_->accountId : "";
}

// Period codes are compared as numbers. On a chart at 8, period 10 gives series15m, while 6 is
// shorter and matches neither 2 nor 4, so it falls through to the bricks or the display series.
ZROHLCDataSerial* ZRContractStatistics::getSeriesForPeriod(int32_t period) const {
  const int32_t shown = periodType;
  if (period == shown || period == 0) return displaySeries.get();
  catchUpPeriodSeries();
  if (period > shown) {
    switch (period) {
      case 6: return series1m.get();
      case 8: return series5m.get();
      case 10: return series15m.get();
      case 11: return series30m.get();
      default: break;
    }
  } else {
    switch (period) {
      case 2: return series5s.get();
      case 4: return series15s.get();
      default: break;
    }
  }
  if (chartRenderType == 2) return renkoBuilder.bricks.get();
  return displaySeries.get();
}

void ZRContractStatistics::clampVisibleWindow() {
  // A window the series was too short for widens again as bars come: a chart whose first bars are
  // its ticks' shows the history when it arrives, not its first bar alone across the plot.
  dataSerialBegin = askedBegin();
  wantedBegin = dataSerialBegin;
  if (!displaySeries || displaySeries->count() == 0) {
    dataSerialBegin = 0;
    dataSerialEnd = 0;
    // Recording a cut to 0 lets askedBegin return the wanted begin once bars arrive.
    clampedBegin = wantedBegin > 0 ? 0 : -1;
    return;
  }
  const int32_t n = displaySeries->count();
  const int32_t valid = displaySeries->firstValidIndex();
  int32_t b = std::clamp(dataSerialBegin, 0, n - 1);
  int32_t e = std::clamp(dataSerialEnd, 0, n - 1);
  // A reversed window is narrowed to end just below begin: 5 and 9 become 5 and 4.
  if (b < e) {
    e = b < 2 ? 0 : b - 1;
    if (e >= b) e = b;
  }
  // Bars before the first valid one stay out. With n 100, valid 10 and 180 asked for, b is 99 and
  // begin becomes 89; clampedBegin keeps 89, so with 300 bars the window returns to 180.
  dataSerialBegin = std::min(n - valid - 1, b);
  dataSerialEnd = std::min(dataSerialBegin - 1, e);
  clampedBegin = dataSerialBegin < wantedBegin ? dataSerialBegin : -1;
}

void ZRContractStatistics::postToOwner(uint32_t message) const {
  if (ownerPane != nullptr) ownerPane->postToPane(message, 0);
}

}  // namespace chart::model
