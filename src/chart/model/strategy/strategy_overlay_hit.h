#pragma once
// Which part of a strategy's overlay lies under the pointer (the card, its buttons, the trailing-stop
// tag, the strategy's trigger lines), and the card's layout in the strategy's overlay state. The
// guarded forms run inside one access of the front end's strategy map: called from inside another
// access on the same thread they throw std::logic_error ("CLIENT_FUTURE_STRATEGY_MAP reentrancy
// detected") before touching the map. UI thread.

#include <cstdint>

#include "platform/gfx/d2d_types.h"

struct FutureStrategy;
struct StrategyOverlayState;
namespace chart::engine {
class ZRXYPlot;
}
namespace tillerbay {
class D3DWindowContext;
}

namespace chart::model {

class ZRContractStatistics;

struct HitQuery {
  int32_t* result = nullptr;  // 0 when something was hit, -1 when not
  const ZRContractStatistics* model = nullptr;
  float x = 0, y = 0;
};

// Inside a guarded access: the strategy the card speaks for (its action strategy), or null.
const FutureStrategy* proxyStrategyOf(const FutureStrategy& strategy);

// The price plot the model's chart view shows (null without a view or a plot).
chart::engine::ZRXYPlot* strategyPricePlot(const ZRContractStatistics& model);

// The hit test over the layout recorded at the last paint: sets hitCode (a StrategyOverlayPart) and
// the trigger-line fields; true when a part was hit. False without a card, a model or a plot.
bool hitTestStrategyOverlayPart(const FutureStrategy& strategy, StrategyOverlayState& state,
                                const ZRContractStatistics* model, platform::gfx::PointF point);

// Guarded: clears the trigger-line hit kind and runs the hit test for the strategy; writes the result
// into the query. True when the map holds the strategy.
bool hitTestStrategyOverlay(int64_t strategyId, HitQuery& query);
// Guarded: lays out the strategy's card in its overlay state. True when the map holds the strategy.
bool measureStrategyOverlay(int64_t strategyId, tillerbay::D3DWindowContext* window);

}  // namespace chart::model
