#pragma once
// The guarded strategy lookups of the price plot's strategy elements: a strategy is looked up by its
// id in the front end's strategy map and drawn (or its label formatted) while the map is held, so the
// map's writer cannot replace it meanwhile. A lookup made from inside another on the same thread
// throws the map's std::logic_error instead of waiting on the map it already holds.

#include <cstdint>
#include <functional>

#include "platform/gfx/d2d_types.h"

struct FutureStrategy;
struct ClientStrategyAnnex;

namespace tillerbay {
class D3DWindowContext;
}

namespace chart::engine {

class ZRXYPlot;
class PlotChartModel;

struct StrategyDrawArgs {
  ZRXYPlot* plot = nullptr;
  const PlotChartModel* chartModel = nullptr;
  tillerbay::D3DWindowContext* context = nullptr;
  platform::gfx::RectF dataRect{};
};

struct StrategyLegendText {
  char label[160] = {};  // "%d-%s " number and name (UTF-8)
  char profit[32] = {};  // "%.2f"
  double* value = nullptr;
};

// Draws one strategy with its display state (the overlay, or the position label); the painter may
// write the strategy's overlay layout into it.
using StrategyPainter = std::function<void(const FutureStrategy&, ClientStrategyAnnex&, const StrategyDrawArgs&)>;

// True when the strategy was found and drawn.
bool drawStrategyOverlayById(int64_t strategyId, const StrategyDrawArgs& args, const StrategyPainter& overlay);
bool drawStrategyPositionLabelById(int64_t strategyId, const StrategyDrawArgs& args, const StrategyPainter& label);
bool formatStrategyProfit(int64_t strategyId, StrategyLegendText* out);

// The colour of a strategy's profit: red above 0, green below, white at 0.
uint32_t strategyProfitColour(double profit);

}  // namespace chart::engine
