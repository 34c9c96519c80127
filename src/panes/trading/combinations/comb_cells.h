#pragma once
// What the stock-option combination tables show in each cell: the leg rule that turns a combination
// code ("A&B") and a direction character into a combination type, the order of the two legs and each
// leg's buy or sell mark; the texts (GBK) and colours of both tables' columns. Pure functions; the
// contract names come from the front end's stock-option contract table.

#include <cstdint>
#include <string>

#include "panes/trading/combinations/comb_rows.h"
#include "platform/ui/types.h"

struct FutureStrategy;

namespace panes::trading {

enum CombPositionColumn : int32_t {
  kCombPosSequence = 0,
  kCombPosOrderTime,
  kCombPosCombinationId,
  kCombPosStrategy,
  kCombPosType,
  kCombPosQuantity,
  kCombPosContract1,
  kCombPosDirection1,
  kCombPosContract2,
  kCombPosDirection2,
  kCombPosColumnCount
};

enum CombActionColumn : int32_t {
  kCombActSequence = 0,
  kCombActType,
  kCombActStrategy,
  kCombActMethod,
  kCombActVolume,
  kCombActContract1,
  kCombActDirection1,
  kCombActContract2,
  kCombActDirection2,
  kCombActLocalId,
  kCombActOrderId,
  kCombActCombinationId,
  kCombActDate,
  kCombActStatus,
  kCombActColumnCount
};

inline constexpr platform::ui::COLORREF kCombText = 0xFFFFFF;
inline constexpr platform::ui::COLORREF kCombBuy = 0x3232FF;   // (255, 50, 50)
inline constexpr platform::ui::COLORREF kCombSell = 0x35AC35;  // (53, 172, 53)

struct CombLegs {
  std::string type;  // "CNSJC" .. "KKS", or "NONE"
  std::string contract1, contract2;  // leg codes, both empty when the code has fewer than two legs
  bool buy1 = true;  // contract1's mark: 买 (true) or 卖; contract2 is always 卖
};

CombLegs combLegs(char direction, const std::string& combCode);
// "name-code" when the stock-option table knows the leg, else the code.
std::string combLegLabel(const std::string& code);
// "<id> - <name>", or "" without a strategy.
std::string combStrategyLabel(const FutureStrategy* strategy);

struct CombCell {
  std::string text;  // GBK; empty draws nothing
  platform::ui::COLORREF colour = kCombText;
};

// `row` counts from 1.
CombCell combPositionCell(const CombPositionRow& r, int32_t row, int32_t column, const FutureStrategy* strategy);
CombCell combActionCell(const QKCombAction& a, int32_t row, int32_t column, const FutureStrategy* strategy);

}  // namespace panes::trading
