#pragma once
// What the chart pane takes of the records pushed to it: an auto-trade record (the shown one brought
// up to date, or a spread market maker of the chart's strategy or two-leg combination taken up) and a
// changed combination record (its leg price modes copied into the shown combination, whose spread
// series then loads again). UI thread, except the listener that copies the pushed auto-trade.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace tillerbay {
struct ZRAutoTradeData;
}
struct RecordRows;

namespace panes::chart {

class CDockingContractChartWnd;

inline constexpr platform::ui::UINT kChartAutoTradePushed = 3131;      // lParam: a heap copy of the record, owned
inline constexpr platform::ui::UINT kChartCombinationChanged = 2835;  // lParam: the combination or strategy id
inline constexpr platform::ui::UINT kChartAutoTradeStatusPushed = 3132;  // wParam: the auto-trade's id
inline constexpr platform::ui::UINT kChartAccountLoggedIn = 3133;  // lParam: a heap copy of the account id, owned

// The pane's listener of pushed auto-trade records (stream thread: a copy posted as 3131), statuses
// (the id posted as 3132) and accounts logged in (the account posted as 3133), and of trades (stream
// thread: the chart is rebuilt, 3120 with wParam 1).
void listenToAutoTrades(CDockingContractChartWnd& pane);
void listenToTrades(CDockingContractChartWnd& pane);
// The pushed record; ignored while a spread tier is being dragged.
void onAutoTradeRecordPushed(CDockingContractChartWnd& pane, std::unique_ptr<tillerbay::ZRAutoTradeData> pushed);
// A status of the shown auto-trade came: its running state is taken and its panel and tiers drawn again.
void onAutoTradeStatusPushed(CDockingContractChartWnd& pane, int64_t autoTradeId);
// The account of the shown auto-trade logged in again: its worker brought the auto-trade up afresh
// (switched off; with no result of the simulated books begun again), so the record is asked again
// (702) and comes back through the listener; what the chart held belonged to the earlier log-in.
void onAccountLoggedInForAutoTrades(CDockingContractChartWnd& pane, const std::string& account);
// While the chart shows no auto-trade, on a spread chart (a combination with a priced leg): the
// account's auto-trades of both lists are asked (710), and each spread maker over the first leg is
// fetched (702), its record coming back through the listener.
void loadMultiLegAutoTrades(CDockingContractChartWnd& pane);
// The ids of the spread makers (algorithm 37) over the leg among the rows of an auto-trade list.
std::vector<int64_t> spreadMakersOverLeg(const RecordRows& rows, const std::string& legCode);
// A strategy changed (2816, its id as text): a spread chart of the bound strategy looks for its makers
// again while it shows none, and the shown auto-trade of the strategy is drawn again.
void onStrategyChangedForAutoTrades(CDockingContractChartWnd& pane, int64_t strategyId);

// True when the record's leg price modes changed the shown combination (3127 then reloads it).
bool onCombinationRecordChanged(CDockingContractChartWnd& pane, int64_t id);

}  // namespace panes::chart
