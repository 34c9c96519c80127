/*
 * Turns one order row and a column number into the text and colour of a cell. orderCell picks the
 * field by column and leans on small helpers for numbers, times and offsets; the contract name and
 * the price go through lookUpOrderContract first. It keeps no state, so the result depends on the
 * row, the sequence number and the contract tables.
 */
#include "panes/trading/orders/order_cells.h"

#include <cstdio>

#include "contract/order_texts.h"
#include "core/byte_fields.h"
#include "core/code_page.h"
#include "core/number_format.h"
#include "panes/trading/common/account_contract.h"

namespace panes::trading {

namespace {

constexpr platform::ui::COLORREF kBuyRed = 0x3232FF, kSellGreen = 0x35AC35;

std::string number(int32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", v);
  return text;
}

// "20250202" and "02:02:02" give "2025-02-02 02:02:02". A date shorter than 8 characters is passed
// on uncut, as substr would throw if its start lay past the end.
std::string orderTimeText(const QKOrderData& o) {
  const std::string date = fieldText(o.InsertDate, sizeof o.InsertDate);
  const std::string time = fieldText(o.InsertTime, sizeof o.InsertTime);
  if (date.size() < 8) return date + " " + time;
  return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2) + " " + time;
}

}  // namespace

OrderContract lookUpOrderContract(const OrderDisplayRow& row) {
  const AccountContract c = lookUpAccountContract(row.accountId, fieldText(row.order.InstrumentID, sizeof row.order.InstrumentID));
  return OrderContract{c.found, c.name, c.tick};
}

std::string orderOffsetText(char offset) {
  switch (offset) {
    case '0': return utf8ToAcpString("开");
    case '1': return utf8ToAcpString("平");
    case '2': return utf8ToAcpString("强平");
    case '3': return utf8ToAcpString("平今");
    case '4': return utf8ToAcpString("平昨");
    case '5':
    case '6': return utf8ToAcpString("强减");
    default: return utf8ToAcpString("未知");
  }
}

OrderCell orderCell(const OrderDisplayRow& row, int32_t sequence, int column) {
  const QKOrderData& o = row.order;
  switch (column) {
    case kOrderAccount: return {accountCellText(row.accountId)};
    case kOrderSequence: return {number(sequence)};
    case kOrderTime: return {orderTimeText(o)};
    case kOrderContractName: return {lookUpOrderContract(row).name};
    case kOrderDirection:
      // The direction is compared with the number 0, unlike the offset, which is a character such
      // as '0'. Any other value reads as a sale.
      return o.direction == 0 ? OrderCell{utf8ToAcpString("买入"), kBuyRed} : OrderCell{utf8ToAcpString("卖出"), kSellGreen};
    case kOrderOffset: return {orderOffsetText(o.CombOffsetFlag[0])};
    case kOrderStatus: return {tillerbay::orderStatusCodeText(static_cast<uint32_t>(o.status))};
    case kOrderPrice: {
      const OrderContract contract = lookUpOrderContract(row);
      // The price is formatted by the contract's tick, so without a contract the cell stays empty.
      if (!contract.found) return {};
      char text[32];
      return {formatPriceByTick(o.LimitPrice, contract.tick, text)};
    }
    case kOrderVolume: return {number(o.VolumeTotalOriginal)};
    case kOrderFilledVolume: return {number(o.VolumeTraded)};
    case kOrderRemainingVolume: return {number(o.VolumeTotal)};
    case kOrderSysId: return {fieldText(o.OrderSysID, sizeof o.OrderSysID)};
    case kOrderRemark: return {fieldText(o.StatusMsg, sizeof o.StatusMsg)};
    default: return {};
  }
}

}  // namespace panes::trading
