/*
 * Turns one combination record and a column number into the text and colour of a table cell. Both
 * cell functions first run the record's direction and code through combLegs and then switch on the
 * column, so the type, leg and mark columns of a row come from the same split. Each call
 * recomputes everything; the two static mark texts are what stays between calls. Column numbers
 * without a case yield an empty cell.
 */
#include "panes/trading/combinations/comb_cells.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "contract/frontend_contract_tables.h"
#include "contract/order_texts.h"
#include "contract/zr_contract.h"
#include "core/byte_fields.h"
#include "core/code_page.h"
#include "shared/records/contract_trade_info.h"
#include "shared/strategy_model/future_strategy.h"

namespace panes::trading {

namespace {

constexpr int kStockOptionTable = 3;

CombCell mark(bool buy) {
  // The static texts are converted from UTF-8 once, on the first call, and copied into each cell
  // after that.
  static const std::string buyText = utf8ToAcpString("买"), sellText = utf8ToAcpString("卖");
  return buy ? CombCell{buyText, kCombBuy} : CombCell{sellText, kCombSell};
}

CombCell white(std::string text) { return CombCell{std::move(text), kCombText}; }

std::string typeName(const CombLegs& legs) { return tillerbay::combTypeName(legs.type.c_str()); }

}  // namespace

// Direction '0' keeps the code's order: "A&B" gives contract1 A and contract2 B. Any other
// character swaps them to B and A, so contract2, which is always marked as sold, becomes A.
CombLegs combLegs(char direction, const std::string& combCode) {
  CombLegs legs;
  legs.type = tillerbay::detectOptionCombType(direction, combCode.c_str());
  const std::size_t bar = combCode.find('&');
  // Both sides of the '&' must be non-empty. "A&" and "&B" leave both legs empty, while the type
  // is still detected from the whole code.
  const bool twoLegs = bar != std::string::npos && bar > 0 && bar + 1 < combCode.size();
  const std::string a = twoLegs ? combCode.substr(0, bar) : std::string();
  std::string b = twoLegs ? combCode.substr(bar + 1) : std::string();
  // Text from a second '&' on is dropped, so "A&B&C" has the legs A and B.
  if (const std::size_t more = b.find('&'); more != std::string::npos) b.resize(more);
  // These two types sell both legs, so the order in the code stands whatever the direction is.
  if (legs.type == "KS" || legs.type == "KKS") {
    legs.contract1 = a;
    legs.contract2 = b;
    legs.buy1 = false;
    return legs;
  }
  legs.contract1 = direction == '0' ? a : b;
  legs.contract2 = direction == '0' ? b : a;
  return legs;
}

std::string combLegLabel(const std::string& code) {
  if (code.empty()) return {};
  const tillerbay::ContractInfoRef info =
      tillerbay::findContractTradeInfo(code.c_str(), tillerbay::kContractStockOption, kStockOptionTable);
  if (!info) return code;
  return fieldText(info->name, sizeof info->name) + "-" + code;
}

std::string combStrategyLabel(const FutureStrategy* strategy) {
  if (strategy == nullptr) return {};
  char text[192];
  // snprintf cuts a longer label to 191 bytes and still terminates it.
  std::snprintf(text, sizeof text, "%" PRId64 " - %s", strategy->id,
                fieldText(strategy->strategy_name, sizeof strategy->strategy_name).c_str());
  return text;
}

CombCell combPositionCell(const CombPositionRow& r, int32_t row, int32_t column, const FutureStrategy* strategy) {
  const CombLegs legs = combLegs(r.direction, r.combCode);
  switch (column) {
    case kCombPosSequence: return white(std::to_string(row));
    case kCombPosOrderTime: return white({});  // the push carries no open date
    case kCombPosCombinationId: return white(r.combTradeId);
    case kCombPosStrategy: return white(combStrategyLabel(strategy));
    case kCombPosType: return white(typeName(legs));
    case kCombPosQuantity: return white(std::to_string(r.quantity));
    case kCombPosContract1: return white(combLegLabel(legs.contract1));
    case kCombPosDirection1: return mark(legs.buy1);
    case kCombPosContract2: return white(combLegLabel(legs.contract2));
    case kCombPosDirection2: return mark(false);
    default: return {};
  }
}

CombCell combActionCell(const QKCombAction& a, int32_t row, int32_t column, const FutureStrategy* strategy) {
  // The report holds the direction as a number, while combLegs compares characters: 0 becomes '0'
  // and any other value '1'.
  const CombLegs legs = combLegs(a.direction != 0 ? '1' : '0', fieldText(a.instrument, sizeof a.instrument));
  switch (column) {
    case kCombActSequence: return white(std::to_string(row));
    case kCombActType: return white(typeName(legs));
    case kCombActStrategy: return white(combStrategyLabel(strategy));
    case kCombActMethod: return white(utf8ToAcpString(a.combDirection != 0 ? "拆分" : "组合"));
    case kCombActVolume: return white(std::to_string(a.volume));
    case kCombActContract1: return white(combLegLabel(legs.contract1));
    case kCombActDirection1: return mark(legs.buy1);
    case kCombActContract2: return white(combLegLabel(legs.contract2));
    case kCombActDirection2: return mark(false);
    case kCombActLocalId: return white(fieldText(a.actionLocalId, sizeof a.actionLocalId));
    case kCombActOrderId: return white({});  // the broker's report names no order
    case kCombActCombinationId: return white(fieldText(a.combTradeId, sizeof a.combTradeId));
    case kCombActDate: {
      // The report carries the trading day and the action's date, no time of day.
      const std::string day = fieldText(a.tradingDay, sizeof a.tradingDay);
      const std::string date = fieldText(a.extraText, sizeof a.extraText);
      // Day "20240102" with date "20240103" shows both, separated by a space; an equal or empty
      // date shows the day alone.
      return white(date.empty() || date == day ? day : day + " " + date);
    }
    case kCombActStatus: return white(fieldText(a.statusMsg, sizeof a.statusMsg));
    default: return {};
  }
}

}  // namespace panes::trading
