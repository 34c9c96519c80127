#pragma once
// What a cell of the position table shows (GBK text and colour) for a row, its contract as the
// account's contract table holds it and the contract's last traded price when a tick is known.

#include <optional>
#include <string>

#include "panes/trading/common/account_contract.h"
#include "panes/trading/positions/position_rows.h"
#include "platform/ui/types.h"

namespace panes::trading {

enum PositionColumn : int {
  kPosAccount = 0,
  kPosContractCode,
  kPosContractName,
  kPosDirection,
  kPosType,
  kPosTotal,
  kPosAvailable,
  kPosLastPrice,
  kPosAveragePrice,
  kPosMarkProfit,
  kPosYesterday,
  kPosToday,
  kPosMargin,
  kPositionColumnCount
};

struct PositionCell {
  std::string text;
  platform::ui::COLORREF colour = 0xFFFFFF;
};

// "多"/"空", then "今" for a position of today only, "昨" for one of earlier days only.
std::string positionDirectionText(const PositionRow& row);

PositionCell positionCell(const PositionRow& row, int column, const AccountContract& contract,
                          std::optional<double> lastPrice);

}  // namespace panes::trading
