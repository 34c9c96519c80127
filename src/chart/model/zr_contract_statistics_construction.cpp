// The chart model's construction: the defaults a contract chart starts from and the painters of its
// bound strategy, which the strategy overlay's own unit provides.

#include "chart/model/strategy/strategy_overlay_painters.h"
#include "chart/model/zr_contract_statistics.h"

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
