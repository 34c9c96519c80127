#pragma once
// What a cell of the strategy order history shows (GBK) for one filled leg order: its number, time,
// batch, contract, operation, price by the contract's tick, lots, amount, fee, type, status and memo.

#include <cstdint>
#include <string>

struct StrategyHistoryLegOrder;

namespace panes::trading {

enum StrategyHistoryColumn : int {
  kHistSequence = 0,
  kHistTime,
  kHistBatch,
  kHistContract,
  kHistOperation,
  kHistOrderPrice,
  kHistLots,
  kHistAmount,
  kHistFee,
  kHistType,
  kHistStatus,
  kHistRemark,
  kStrategyHistoryColumnCount
};

// `row` counts from 1.
std::string strategyHistoryCell(const StrategyHistoryLegOrder& order, int32_t row, int column);

}  // namespace panes::trading
