/*
 * Reaches strategies by id through readClientStrategy, whose result tells the caller whether the
 * strategy was found.
 */
#include "chart/engine/plot/chart_strategy_lookups.h"

#include <cstdio>

#include "core/code_page.h"
#include "transport/proxy/client_strategy_map.h"

namespace chart::engine {

namespace {

// An empty painter draws nothing but leaves the result unchanged.
bool guardedDraw(int64_t id, const StrategyDrawArgs& args, const StrategyPainter& paint) {
  return readClientStrategy(id, [&](const FutureStrategy& s, ClientStrategyAnnex& annex) {
    if (paint) paint(s, annex, args);
  });
}

}  // namespace

bool drawStrategyOverlayById(int64_t id, const StrategyDrawArgs& args, const StrategyPainter& overlay) {
  return guardedDraw(id, args, overlay);
}

bool drawStrategyPositionLabelById(int64_t id, const StrategyDrawArgs& args, const StrategyPainter& label) {
  return guardedDraw(id, args, label);
}

// Cuts label and profit to their buffers; value is optional. The label ends in a space, which the
// panel painter strips.
bool formatStrategyProfit(int64_t id, StrategyLegendText* out) {
  if (!out) return false;
  return readClientStrategy(id, [&](const FutureStrategy& s, ClientStrategyAnnex& annex) {
    const double profit = annex.floatProfitShown;
    std::snprintf(out->label, sizeof out->label, "%d-%s ", s.sequence, acpToUtf8(s.strategy_name));
    std::snprintf(out->profit, sizeof out->profit, "%.2f", profit);
    if (out->value) *out->value = profit;
  });
}

// With red in the low byte, gains are red and losses green; zero is white, and so is NaN, which
// fails both comparisons.
uint32_t strategyProfitColour(double profit) { return profit > 0 ? 0x3232FF : profit < 0 ? 0x35AC35 : 0xFFFFFF; }

}  // namespace chart::engine
