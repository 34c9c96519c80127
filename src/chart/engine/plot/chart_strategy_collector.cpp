/*
 * Walks the client's strategy map and copies out id and number of the matching strategies, so
 * callers hold no pointers into the map.
 */
#include "chart/engine/plot/chart_strategy_collector.h"

#include <cstring>

#include "chart/engine/plot/plot_chart_model.h"
#include "contract/zr_contract.h"
#include "transport/proxy/client_strategy_map.h"

namespace chart::engine {

std::vector<ChartStrategyRef> collectChartStrategies(const PlotChartModel& model) {
  std::vector<ChartStrategyRef> out;
  if (!model.contract) return out;
  const char* code = model.contract->contract;
  forEachClientFutureStrategy([&](const FutureStrategy* s) {
    if (!s || s->status == 3 || s->status == 4) return;
    if (model.accountId != s->account_id) return;
    // Matching looks at the first leg and the underlying; a contract found just in a later leg
    // does not count.
    if (std::strcmp(s->legs[0].contract, code) != 0 && std::strcmp(s->underlying, code) != 0) return;
    out.push_back({s->id, s->sequence});
  });
  return out;
}

}  // namespace chart::engine
