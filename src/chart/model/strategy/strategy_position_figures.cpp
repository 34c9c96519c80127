// The figures a strategy's overlay shows of its position, taken from the strategy the back end keeps
// up to date (its summaries revalue the position at the latest ticks): the held position's P&L at
// the held position's average price, the strategy's whole P&L (closed results and the position at
// market) at the strategy's average cost, the same two per leg.

#include <algorithm>

#include "chart/model/strategy/strategy_overlay_drawing.h"
#include "shared/strategy_model/future_strategy.h"
#include "transport/proxy/client_strategy_map.h"

namespace chart::model {

void refreshStrategyPositionFigures(const FutureStrategy& s, const ClientStrategyAnnex& annex, StrategyOverlayState& st) {
  // The annex holds the back end's figures with the fees taken off as the settings ask.
  st.heldPnl = annex.floatProfitShown;
  st.floatPnl = annex.closeProfitShown;
  const int legs = std::clamp(s.leg_count, 0, kStrategyMaxLegs);
  for (int i = 0; i < legs && i < 4; ++i) {
    st.legFigures[i].heldPnl = annex.legShown[i][0];
    st.legFigures[i].floatPnl = annex.legShown[i][1];
  }
  // A chart of one leg of a combination prices in that leg's contract, so its labels stand at the
  // leg's averages; any other chart at the strategy's own.
  if (s.leg_count > 1 && st.selectedLeg >= 0 && st.selectedLeg < legs) {
    const FutureStrategyLeg& leg = s.legs[st.selectedLeg];
    st.positionLabelPrice = leg.hold_average_cost_price;
    st.floatLabelPrice = leg.average_cost_price;
  } else {
    st.positionLabelPrice = s.hold_average_cost_price;
    st.floatLabelPrice = s.average_cost_price;
  }
}

}  // namespace chart::model
