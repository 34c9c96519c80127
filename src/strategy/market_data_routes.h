#pragma once
// MarketDataRoutes: the worker's market-data routes. Every contract that one of the account's
// strategies or trigger lines uses gets a small route number (0 .. 5,119, never freed while the
// worker lives); each route holds the set of strategy pool slots (1,024 bits) and trigger-line pool
// slots (4,096 bits) to evaluate when that contract ticks, a ready flag (the contract's latest prices
// are usable) and a sealed flag (set while the market-data front is down, cleared by the next tick).
//
// The tick path does no lookup by name: tick-map slot to route by one array access, then bit scans
// skipped word by word through the summary words. All arrays are taken when the routes are built.
//
// Run-loop thread of the worker (at set-up the login thread before the loop starts); the ready flags
// are written with release stores.

#include <atomic>
#include <cstdint>
#include <memory>

struct ContractTradeInfo;
struct FutureStrategy;
struct StrategyTriggerLine;
struct TickMapEntry;
class CTPAccountWorker;

class MarketDataRoutes {
 public:
  static constexpr uint32_t kMaxRoutes = 5120;
  static constexpr uint16_t kNoRoute = 0xFFFF;
  static constexpr uint32_t kStrategyWords = 16;    // 1,024 strategy slots
  static constexpr uint32_t kTriggerWords = 64;     // 4,096 trigger-line slots
  static constexpr uint32_t kStrategySlots = kStrategyWords * 64;
  static constexpr uint32_t kTriggerSlots = kTriggerWords * 64;

  explicit MarketDataRoutes(CTPAccountWorker& worker);
  ~MarketDataRoutes();
  MarketDataRoutes(const MarketDataRoutes&) = delete;
  MarketDataRoutes& operator=(const MarketDataRoutes&) = delete;

  // The route of a contract, created on demand; kNoRoute for an empty code, a full tick map or a
  // full route table (the capacity notice of kind 2 is raised then).
  uint16_t routeContract(const char* code);
  // Refreshes a route's ready flag: 1 ready, 0 not, kMaxRoutes for a route out of range or a sealed
  // route without a new tick.
  uint32_t refreshRouteReady(uint32_t route, bool tickArrived);
  // The periodic readiness check with its "[MD-READY]" reports; `frontDown` seals every route.
  void checkMarketDataReady(bool frontDown);

  void routeStrategy(FutureStrategy& strategy);
  void unrouteStrategy(FutureStrategy& strategy);
  void routeTriggerLine(StrategyTriggerLine& line);
  void unrouteTriggerLine(StrategyTriggerLine& line);
  // Clears every set and registers every strategy and line of the worker's maps again.
  void rebuildRoutes();

  // The contract information of a strategy's leg (0..4), cached per strategy slot.
  ContractTradeInfo* getLegContractInfo(const FutureStrategy* strategy, int leg, const char* accountId,
                                        const char* code);

  uint32_t routeCount() const noexcept { return count_; }
  uint16_t routeOfTickSlot(int32_t tickSlot) const noexcept;
  bool ready(uint32_t route) const noexcept;
  bool sealed(uint32_t route) const noexcept;
  // Route numbers of a strategy slot's legs 0..3 (kNoRoute when none).
  uint16_t legRoute(int32_t strategySlot, int leg) const noexcept;
  // Summary word followed by the set's words.
  const uint64_t* strategyBits(uint32_t route) const noexcept;
  const uint64_t* triggerBits(uint32_t route) const noexcept;
  bool strategyRouted(uint32_t route, int32_t slot) const noexcept;
  bool triggerLineRouted(uint32_t route, int32_t slot) const noexcept;
  uint32_t lastReadyCount() const noexcept { return lastReady_; }

 private:
  struct Route;
  void setBit(uint64_t* words, uint32_t wordCount, int32_t bit);
  void clearBit(uint64_t* words, uint32_t wordCount, int32_t bit);
  bool readRoute(uint32_t route, double& bid, double& ask, double& last, bool& valid, bool& hasData) const;

  CTPAccountWorker& worker_;
  std::unique_ptr<Route[]> routes_;
  std::unique_ptr<uint16_t[]> bySlot_;
  std::unique_ptr<uint16_t[]> legRoutes_;        // 1,024 x 4
  std::unique_ptr<ContractTradeInfo*[]> infos_;  // 1,024 x 5
  uint32_t count_ = 0;
  uint32_t lastReady_ = 0;
};

// Visits every set bit of a summarised bitmap (summary word, then `words` words) in ascending order.
template <class F>
void forEachRoutedBit(const uint64_t* bitmap, uint32_t words, F&& f) {
  uint64_t summary = bitmap[0];
  while (summary != 0) {
    const uint32_t w = static_cast<uint32_t>(__builtin_ctzll(summary));
    summary &= summary - 1;
    if (w >= words) break;
    uint64_t word = bitmap[1 + w];
    while (word != 0) {
      const uint32_t b = static_cast<uint32_t>(__builtin_ctzll(word));
      word &= word - 1;
      f(static_cast<int32_t>(w * 64 + b));
    }
  }
}
