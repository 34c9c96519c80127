#pragma once
// Stock-option combinations of a strategy: the pairing of its option legs into the six exchange
// combination types (bull and bear spreads of calls and puts, short straddles and strangles) and the
// combined lots of a contract. The engine's operations that declare and split them are
// FutureStrategyTools members. Run-loop thread of the worker.

#include <cstdint>

struct ContractTradeInfo;
struct FutureStrategy;
struct StrategyCombRecord;
class FutureStrategyTools;

struct CombLegDescriptor {
  char kind = 'F';  // 'C' call, 'P' put, 'F' anything else
  int32_t side = 1;  // +1 long (leg direction times strategy direction is 1), else -1
  double strike = 0;
  int32_t expiry = 0;
  int32_t lots = 0;
  bool excluded = false;
};

inline constexpr int kCombMaxPairs = 8;

struct CombPair {
  const char* type;  // CNSJC, PXSJC, CXSJC, PNSJC, KS or KKS
  int a, b;          // leg indices
  int32_t lots;
};
struct CombPlan {
  CombPair pairs[kCombMaxPairs];
  int count = 0;
};

// Pairs at most eight legs, type by type in table order, each time the pair of the nearest strikes.
void planStockOptionCombinations(const CombLegDescriptor* legs, int count, CombPlan& plan);
// The option lots a plan needs for `units` lots of the strategy: units times the lots of all its pairs.
int32_t combinationPlanLots(const CombPlan& plan, int32_t units) noexcept;
// 0 (buy) for CNSJC and PXSJC, 1 (sell) for the others.
int combinationDeclareDirection(const char* type);
// A spread type (CNSJC, CXSJC, PNSJC, PXSJC).
bool spreadCombinationType(const char* type);
// A new row's combination type and leg sequences from its instrument "A&B".
void fillCombRowTypeAndLegs(FutureStrategyTools& tools, const FutureStrategy& strategy, StrategyCombRecord& row);

// Lots of the contract's open position on a side that the account holds in combinations, kept in the
// record's working bytes; the uncombined lots are the open lots less these, never below 0.
int32_t combinedLots(const ContractTradeInfo& info, bool longSide) noexcept;
void setCombinedLots(ContractTradeInfo& info, bool longSide, int32_t lots) noexcept;
int32_t uncombinedLots(const ContractTradeInfo& info, bool longSide) noexcept;
