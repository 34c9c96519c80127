#pragma once
// What a cell of the strategy list shows (GBK text and colour): the values of a strategy as the
// client strategy cache holds them, or as its own record holds them while the cache has none.

#include <cstdint>
#include <string>

#include "chart/model/strategy/strategy_card_text.h"
#include "platform/ui/types.h"

struct FutureStrategy;

namespace panes::trading {

enum StrategyColumn : int {
  kStratSequence = 0,
  kStratAccount,
  kStratName,
  kStratStatus,
  kStratTotalPosition,
  kStratPositionProfit,
  kStratFloatingProfit,
  kStratLastPrice,
  kStratPositionPrice,
  kStratStrategyPrice,
  kStratCommission,
  kStrategyColumnCount
};

struct StrategyDisplay {
  int32_t sequence = 0;
  std::string name;       // GBK
  std::string accountId;  // GBK
  int32_t status = 0;
  bool legExpired = false;
  int32_t direction = 0;
  int32_t quantity = 0;
  double commission = 0;
  bool tradeLocked = false;
  bool legLocked = false;
  double lastPrice = 0;
  double positionPrice = 0;
  double strategyPrice = 0;
  double positionProfit = 0;
  double floatingProfit = 0;
  double tick = 0.01;
};

struct StrategyCell {
  std::string text;
  platform::ui::COLORREF colour = 0xFFFFFF;
};

// The display text of a strategy status (UTF-8), the one the chart's strategy card shows.
using ::chart::model::strategyStatusName;

// The values of the row's strategy: the cached strategy and its display annex when the cache holds
// the id, else the row's own record with the five shown figures 0 and no lock.
StrategyDisplay readDisplayValues(const FutureStrategy& row);

// `accountName` is the account's display name (alias, else id), GBK.
StrategyCell strategyCell(const StrategyDisplay& d, int column, const std::string& accountName);

}  // namespace panes::trading
