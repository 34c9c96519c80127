#pragma once
// The two checks of what an account holds at the broker against what the back end believes:
// day-start positions plus today's trades against the broker's positions, and the lots of the
// strategies' legs against the live positions. Combination instruments (codes with "&") take no part.
// Both build their maps afresh on every call.

#include <cstdint>
#include <string>
#include <vector>

#include "backend/position_update.h"

struct QKTradeData;
struct FutureStrategy;

struct StrategyPosReconcileEntry {
  int64_t strategyId = 0;  // 0 for unclaimed live lots
  char strategyName[128] = {};
  char contract[33] = {};
  int32_t side = 0;           // > 0 long
  int32_t legLots = 0;
  int32_t liveRemaining = 0;  // the live lots given to this leg (for unclaimed lots all of them)
  int32_t difference = 0;     // leg lots - live remaining
  int32_t danglingLots = 0;
  bool unclaimed = false;
};

// The number of contract sides that disagree; one line per side is appended to the report.
int reconcilePositionsWithTrades(const std::vector<QKPositionUpdate>& positions,
                                 const std::vector<QKTradeData>& trades, std::string* report);

// The number of rows reported; `rows` receives every row. Null strategies are skipped. Legs of one
// contract side take the live lots in strategy order, each at most its own lots; what is left over
// goes to the last of them, so no row differs when the legs' lots add up to the live position.
int reconcileStrategyPositions(const std::vector<QKPositionUpdate>& positions,
                               const std::vector<const FutureStrategy*>& strategies,
                               std::vector<StrategyPosReconcileEntry>* rows, std::string* report);
