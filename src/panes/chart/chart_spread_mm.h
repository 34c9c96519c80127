#pragma once
// Spread market making from the chart: a click on a two-leg combination's spread chart becomes a tier
// of the chart's spread market maker (algorithm 37), made first (700) when the chart shows none; the
// tiers' menu, their dragged prices submitted at the release, and the editor opened for the shown
// maker. UI thread only; the result of 700 comes back on the UI thread.

#include <cstdint>
#include <optional>
#include <string>

#include "panes/chart/chart_spread_record.h"
#include "platform/ui/types.h"

namespace tillerbay {
class ZRContract;
}
namespace ui::docking {
struct PaneRef;
}

namespace panes::chart {

class CDockingContractChartWnd;

// The background menu's "新增价差做市挡位" at the press (client point; its y is the price).
void addSpreadTierAtPrice(CDockingContractChartWnd& pane, platform::ui::POINT press);
// Makes a spread market maker for the shown two-leg combination, with a tier added once it exists.
void createSpreadMarketMakerFromChart(CDockingContractChartWnd& pane, const std::optional<SpreadTierRow>& pending);

// The record 700 creates the maker with: algorithm 37, the account, leg A and the completed spread
// part (leg B, the leg price modes and units, the source strategy and the default order settings);
// false when the contract is not a two-leg combination.
bool makeSpreadMakerRecord(const tillerbay::ZRContract& combination, const std::string& userId,
                           const std::string& accountId, int64_t sourceStrategyId, tillerbay::ZRAutoTradeData& out);

// The answer of 700 for the pane (by its reference), the completed copy, the pending tier and the
// cursor at the request.
void onSpreadAutoTradeAdded(const ui::docking::PaneRef& pane, tillerbay::ZRAutoTradeData completed,
                            const std::optional<SpreadTierRow>& pending, platform::ui::POINT cursor, int32_t code,
                            const char* message, const char* reply);

// The shown maker's tiers with the dragged prices rounded to the contract's tick, submitted when a
// level was dragged since the press; true when they were.
bool submitDraggedSpreadTiers(CDockingContractChartWnd& pane);
// The menu of a tier (right press): enable or disable it, delete it, or open the editor.
void showSpreadTierMenu(CDockingContractChartWnd& pane, int32_t tierIndex);
void onSpreadTierMenuCommand(CDockingContractChartWnd& pane, int64_t recordId, int32_t tierIndex, int32_t id,
                             platform::ui::POINT cursor);
// The editor loaded with the shown maker and opened at the cursor (a double click on a tier).
void openSpreadTierEditorAtCursor(CDockingContractChartWnd& pane);

}  // namespace panes::chart
