#pragma once
// The auto-trade shown on the chart and its panel: the record the pane keeps and the model draws (its
// panel, and the tiers of a spread market maker), its live status, a press on the panel's buttons and
// the panel's operations menu. UI thread only.

#include <cstdint>
#include <vector>

#include "panes/chart/chart_menu_entry.h"
#include "platform/ui/types.h"
#include "shared/autotrade_model/zr_auto_trade_data.h"

namespace panes::chart {

class CDockingContractChartWnd;

// The commands of the panel and of its operations menu.
enum ChartAutoTradeCommand : int32_t {
  kAutoTradeSuspend = 4010,
  kAutoTradeRun = 4011,
  kAutoTradeClose = 4012,
  kAutoTradeToggleCanOpen = 4013,
  kAutoTradeOpenLong = 4015,
  kAutoTradeOpenShort = 4016,
  kAutoTradeCloseLong = 4020,
  kAutoTradeCloseShort = 4021,
  kAutoTradeHistory = 4035,
  kAutoTradeLog = 4036,
  kAutoTradeSettings = 4037,
};

// The pane keeps a copy of the record and the model shows it (its panel; a spread maker's tiers).
void setAutoTradeRecord(CDockingContractChartWnd& pane, const tillerbay::ZRAutoTradeData& record);
// The model's flag cleared: no panel, and no record counts for the commands.
void clearAutoTradeRecord(CDockingContractChartWnd& pane);
// The record while the model shows one, else null.
const tillerbay::ZRAutoTradeData* shownAutoTrade(const CDockingContractChartWnd& pane);

// Running and can-open: the process's latest status of the auto-trade, else the record's own flags.
struct AutoTradeLiveStatus {
  bool running = false, canOpen = false, dataReady = false;
};
AutoTradeLiveStatus autoTradeLiveStatus(const tillerbay::ZRAutoTradeData& record);

// The operations menu: open long and short while running, both closes, and "关闭" (after a
// separator) only while the auto-trade has no strategies.
std::vector<ChartMenuEntry> autoTradeOperationsMenu(bool running, bool hasStrategies);

// The kinds of the price plot's elements a hit reports: the auto-trade's panel, a spread tier.
inline constexpr int32_t kAutoTradeElement = 4, kSpreadTierElement = 5;
// Whether an element of the kind lies under the point of the price plot (with the auto-trade shown),
// and the index its hit reports.
bool chartElementUnder(CDockingContractChartWnd& pane, platform::ui::POINT at, int32_t kind, int32_t* index);
// Whether the point lies on the panel (the part under it recorded in the model).
bool autoTradePanelUnder(CDockingContractChartWnd& pane, platform::ui::POINT at);
// A left press on the auto-trade's panel or price line: the button under it acts, the press ends.
void pressAutoTradeLine(CDockingContractChartWnd& pane);
// What the recorded panel part does: close the panel, bind one of its strategies, post the status,
// log, history, settings or can-open command, or show the operations menu below the button.
void onAutoTradePanelClick(CDockingContractChartWnd& pane);

}  // namespace panes::chart
