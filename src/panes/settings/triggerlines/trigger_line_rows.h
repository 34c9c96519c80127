#pragma once
// The rows of the trigger-line list: the fields it shows of each live line of the client registry,
// copied under the registry's lock (the push handlers change lines in place), filtered to the lines
// that can still fire unless the final ones are asked for, and ordered by account, strategy and line
// id. Cell texts (UTF-8) and colours per column. No window here.

#include <cstdint>
#include <string>
#include <vector>

#include "core/strategy_trigger_line.h"
#include "platform/ui/types.h"

namespace panes::settings {

enum TriggerLineColumn : int {
  kTlAccount = 0, kTlStrategy, kTlContract, kTlPrice, kTlAction, kTlLots, kTlStatus, kTlValidity, kTlDescription,
  kTlColumnCount
};

struct TriggerLineRow {
  int64_t id = 0;
  int64_t strategyId = 0;
  std::string accountId;    // as the line holds it
  std::string contract;     // GBK
  std::string description;  // GBK
  double price = 0.0;
  double tick = 0.0;  // the price tick of the line's contract; 0 when unknown
  int32_t action = 0, lots = 0, filled = 0, status = 0, timeCondition = 0;
};

TriggerLineRow triggerLineRowOf(const StrategyTriggerLine& line);
// Whether the line can still fire (active or waiting for its order's fill).
bool triggerLineLive(int32_t status);
// Keeps the live rows (all with `withFinal`), ordered by account id (bytes), strategy id, then id.
void filterAndSortTriggerLines(std::vector<TriggerLineRow>& rows, bool withFinal);
// The registry's lines as rows, filtered and ordered; ticks filled from the client strategy map.
std::vector<TriggerLineRow> snapshotTriggerLines(bool withFinal);

// The text of a column (UTF-8); `accountName` is what the account column shows for the row.
std::string triggerLineCell(const TriggerLineRow& row, int column, const std::string& accountName);
// White for a live line (its action red for a buy, green for a sell), grey for the others.
platform::ui::COLORREF triggerLineCellColour(const TriggerLineRow& row, int column);

}  // namespace panes::settings
