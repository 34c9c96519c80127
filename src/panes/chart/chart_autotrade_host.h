#pragma once
// What the chart pane asks of the auto-trade panes around it: the spread-tier editor (its one working
// copy, loaded from a record, a tier appended, opened at a screen point, tiers submitted, its toasts)
// and the panes it shows an auto-trade, a strategy's trade history or a trigger line in. The program's
// wiring installs them; an operation not installed does nothing. UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "panes/chart/chart_spread_record.h"
#include "platform/ui/types.h"

namespace tillerbay {
class ZRContract;
}
namespace ui::docking {
class QKDockingPane;
}
struct FutureStrategy;
struct StrategyTriggerLine;

namespace panes::chart {

struct ChartAutoTradeHost {
  // The editor: the record (account id given) becomes its working copy with the record's tiers.
  std::function<void(const std::string& accountId, const tillerbay::ZRAutoTradeData& record)> loadSpreadTierDraft;
  // The tiers the working copy holds.
  std::function<int32_t()> spreadTierDraftCount;
  // Appends a tier to the working copy (the caller checked its room).
  std::function<void(const SpreadTierRow& row)> appendSpreadTierToDraft;
  std::function<void(platform::ui::POINT screen)> openSpreadTierEditor;
  std::function<void(const std::string& accountId, const tillerbay::ZRAutoTradeData& record, const SpreadTierRow* rows,
                     int32_t count)>
      submitSpreadTierParams;
  // A toast titled "价差做市" (GBK text; error: kind 2, else kind 1).
  std::function<void(const std::string& textGbk, bool error)> showSpreadTierToast;
  // Shows the auto-trade in a pane opened for it (the trade history 31, the log 32, the property 38).
  std::function<void(ui::docking::QKDockingPane* pane, const tillerbay::ZRContract* contract,
                     const tillerbay::ZRAutoTradeData& record)>
      showAutotrade;
  // Makes the property pane opened for it (38) show a new auto-trade of the account on the contract
  // at the period.
  std::function<void(ui::docking::QKDockingPane* pane, const tillerbay::ZRContract& contract,
                     const std::string& accountId, int32_t periodType)>
      newAutotrade;
  // Shows the strategy's trade history in the pane opened for it (33).
  std::function<void(ui::docking::QKDockingPane* pane, const tillerbay::ZRContract* contract,
                     const FutureStrategy& strategy)>
      showStrategyHistory;
  // Binds the trigger-line settings pane (18) to the contract, the strategy and the line.
  std::function<void(ui::docking::QKDockingPane* pane, const tillerbay::ZRContract* contract,
                     std::shared_ptr<FutureStrategy> strategy, const StrategyTriggerLine& line)>
      bindTriggerLine;
};

void installChartAutoTradeHost(ChartAutoTradeHost host);
const ChartAutoTradeHost& chartAutoTradeHost();

// The editor loaded with the record and one tier appended when it has room (else the toast
// "挡位数量已达上限"), then opened at the screen point; without a row only loaded and opened.
void addSpreadTierAndOpenEditor(const std::string& accountId, const tillerbay::ZRAutoTradeData& record,
                                const SpreadTierRow* row, platform::ui::POINT screen);

}  // namespace panes::chart
