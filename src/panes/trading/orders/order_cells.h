#pragma once
// What a cell of the order table shows: the text (GBK, as the broker and the contract tables give it)
// and its colour, for a display row, its place in the table (1 for the newest) and a column; and the
// contract a row names, looked up in the contract table of its account's exchange kind.

#include <cstdint>
#include <string>

#include "panes/trading/orders/order_rows.h"
#include "platform/ui/types.h"

namespace panes::trading {

enum OrderColumn : int {
  kOrderAccount = 0,
  kOrderSequence,
  kOrderTime,
  kOrderContractName,
  kOrderDirection,
  kOrderOffset,
  kOrderStatus,
  kOrderPrice,
  kOrderVolume,
  kOrderFilledVolume,
  kOrderRemainingVolume,
  kOrderSysId,
  kOrderRemark,
  kOrderColumnCount
};

struct OrderCell {
  std::string text;
  platform::ui::COLORREF colour = 0xFFFFFF;
};

// The name and price tick of the row's contract; `found` false when the account's exchange kind is
// above 7 or its table does not hold the contract.
struct OrderContract {
  bool found = false;
  std::string name;
  double tick = 0;
};
OrderContract lookUpOrderContract(const OrderDisplayRow& row);

// "开", "平", "强平", "平今", "平昨", "强减" by the first offset character, else "未知" (GBK).
std::string orderOffsetText(char offset);

OrderCell orderCell(const OrderDisplayRow& row, int32_t sequence, int column);

}  // namespace panes::trading
