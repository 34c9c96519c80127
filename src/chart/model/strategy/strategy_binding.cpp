// The chart model's side of its bound strategy's overlay: binding it (display value, shown leg, card
// layout) and re-anchoring its trigger lines while the overlay is in use.

#include <memory>
#include <vector>

#include "chart/model/chart_model_owner.h"
#include "chart/model/strategy/strategy_overlay_drag.h"
#include "chart/model/strategy/strategy_overlay_hit.h"
#include "chart/model/zr_contract_statistics.h"
#include "transport/proxy/client_strategy_map.h"
#include "transport/proxy/client_trigger_lines.h"

namespace chart::model {

void ZRContractStatistics::refreshTriggerLineAnchors() {
  if (strategyId == 0) return;
  int32_t part = kOverlayNothing;
  const bool found = withClientStrategy(strategyId, [&](FutureStrategy&, ClientStrategyAnnex& annex) {
    part = annex.overlay.hitCode;
  });
  if (!found || part == kOverlayNothing) return;
  // The copies name the lines; each registered line is anchored under the registry's lock, as pushes
  // rewrite it on the proxy's thread.
  for (const std::shared_ptr<TriggerOrder>& line : snapshotOfClientTriggerLinesOfStrategy(strategyId))
    withClientTriggerLine(line->id, [this](TriggerOrder& l) { anchorTriggerLine(l); });
}

void ZRContractStatistics::bindStrategyOverlay(int32_t leg) {
  withClientStrategy(strategyId, [this](FutureStrategy&, ClientStrategyAnnex& annex) {
    annex.overlay.displayValue = autoTradeDisplayValue;
  });
  withClientStrategy(strategyId, [leg](FutureStrategy&, ClientStrategyAnnex& annex) {
    annex.overlay.selectedLeg = leg >= 0 ? leg : -1;
  });
  legIndex = leg >= 0 ? leg : -1;
  measureStrategyOverlay(strategyId, ownerPane != nullptr ? ownerPane->measuringContext() : nullptr);
  refreshTriggerLineAnchors();
}

bool ZRContractStatistics::hitTestStrategyOverlayAt(float x, float y) const {
  int32_t result = -1;
  HitQuery query{&result, this, x, y};
  return hitTestStrategyOverlay(strategyId, query) && result != -1;
}

void ZRContractStatistics::dragStrategyOverlayStep(const chart::engine::ChartElementDrag& drag,
                                                   const chart::engine::ZRXYPlot& plot) const {
  dragStrategyOverlayById(strategyId, drag, plot);
}

}  // namespace chart::model
