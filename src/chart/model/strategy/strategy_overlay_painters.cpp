/*
 * Gives the chart model two callbacks that act only on the strategy whose id the model is bound
 * to. Both first refresh the position figures in the annex's overlay state, then draw from that
 * same state. The full overlay also measures the card in between, so drawing finds its size ready.
 */
#include "chart/model/strategy/strategy_overlay_painters.h"

#include "chart/model/strategy/strategy_card_text.h"
#include "chart/model/strategy/strategy_overlay_drawing.h"
#include "chart/model/strategy/strategy_overlay_hit.h"
#include "chart/model/zr_contract_statistics.h"
#include "transport/proxy/client_strategy_map.h"

namespace chart::model {

void installStrategyOverlayPainters(ZRContractStatistics& model) {
  // The callbacks are stored in the model and hold its plain address, so the model must stay where
  // it is.
  ZRContractStatistics* m = &model;
  model.strategyOverlay = [m](const FutureStrategy& s, ClientStrategyAnnex& annex,
                              const chart::engine::StrategyDrawArgs& args) {
    if (s.id != m->strategyId || args.plot == nullptr) return;
    refreshStrategyPositionFigures(s, annex, annex.overlay);
    measureStrategyCard(s, proxyStrategyOf(s), annex.overlay, args.context);
    drawStrategyOverlay(s, annex.overlay, m, args.context, *args.plot, args.dataRect);
  };
  model.strategyPositionLabel = [m](const FutureStrategy& s, ClientStrategyAnnex& annex,
                                    const chart::engine::StrategyDrawArgs& args) {
    if (s.id != m->strategyId || args.plot == nullptr) return;
    refreshStrategyPositionFigures(s, annex, annex.overlay);
    drawPositionLabels(s, annex.overlay, args.context, *args.plot, args.dataRect, 1);
  };
}

}  // namespace chart::model
