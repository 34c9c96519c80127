// The chart model's construction: the defaults a contract chart starts from and the painters of its
// bound strategy, which the strategy overlay's own unit provides.

#include "chart/engine/series/zr_ohlc_data_serial.h"
#include "chart/engine/series/zr_xy_data_series.h"
#include "chart/model/chart_model_owner.h"
#include "chart/model/dom/ctp_dom_core.h"
#include "chart/model/strategy/strategy_overlay_painters.h"
#include "chart/model/zr_contract_statistics.h"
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

namespace chart::model {

ZRContractStatistics::ZRContractStatistics(ChartModelOwner* owner) : ownerPane(owner) {
  // The view's defaults differ from a contract chart's where the chart state has its own.
  periodType = 6;
  dataSerialBegin = 180;
  dataSerialEnd = 0;
  m_right_space1 = 75;
  m_right_space2 = 0;
  isHandleStrategy = true;
  isShowRenkoOriginKLine = false;
  installStrategyOverlayPainters(*this);
  showLeftToolBar = false;
  legIndex = -1;
  domMinVolume = 1;
  overlays = &overlayList;
  overlayList.model = &drawingsView_;
  renkoBuilder.priceTick = 1.0;
  renkoBuilder.ticksPerBrick = 5.0;
}

}  // namespace chart::model
