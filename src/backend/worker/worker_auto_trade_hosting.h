#pragma once
// The auto-trades of an account hosted in its worker: the worker owns the account's auto-trade
// objects by contract, starts them at set-up with every switch off, cancels the program's own orders
// still working on their contracts, hands the bar series the build service made to them, feeds them
// the ticks of their contracts (with a price history for the tick-driven kind) and merges ticks into
// their bar series under the product's sessions. Their logic runs in the worker's auto-trade manager
// (the null manager until the auto-trade layer installs one).
//
// start() runs on the login thread during set-up, before the run loop; everything else on the run
// loop.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/autotrade_model/auto_trade_bar_series.h"
#include "shared/autotrade_model/zr_auto_trade.h"
#include "shared/autotrade_model/zr_auto_trade_tools.h"
#include "shared/records/qk_tick.h"

class CTPAccountWorker;
namespace tillerbay { class AutoTradeBarSeries; }

// The last 2,048 prices of a contract of a tick-driven auto-trade and how many were appended.
struct AutoTradeTickPrices {
  static constexpr std::size_t kCapacity = 2048;
  double prices[kCapacity] = {};
  uint64_t count = 0;
  void append(double price) noexcept { prices[count++ % kCapacity] = price; }
};

// Builds the auto-trade manager of a new worker (installed by the auto-trade layer); null keeps the
// null manager.
using AutoTradeManagerFactory = std::unique_ptr<tillerbay::ZRAutoTradeTools> (*)(CTPAccountWorker& worker);
void setAutoTradeManagerFactory(AutoTradeManagerFactory factory) noexcept;

// What the merge of one tick into the series of its contract's auto-trades needs, found once per tick.
struct AutoTradeTickMerge {
  bool found = false;      // filled in
  bool plain = false;      // no contract record, or an OpenCTP front: merged without the session test
  bool inSession = false;  // the tick's time lies in a trading session
  bool cffex = false;
  int dayClose = 0, nightClose = 0, zoneOffset = 0;
};

class WorkerAutoTrades {
 public:
  using AutoTradePtr = std::unique_ptr<tillerbay::ZRAutoTrade>;
  using Map = std::map<std::string, std::vector<AutoTradePtr>>;

  explicit WorkerAutoTrades(CTPAccountWorker& worker);
  ~WorkerAutoTrades();

  tillerbay::ZRAutoTradeTools& manager() noexcept { return *manager_; }
  void setManager(std::unique_ptr<tillerbay::ZRAutoTradeTools> manager);

  // Set-up: loads, switches off, seals unknown kinds, opens the logs, registers the auto-trades whose
  // contract the account trades, and inside the trading session cancels the program's own working
  // orders on their contracts. Their contracts are subscribed afterwards, with every other contract
  // in use, by the set-up's subscribeContractsInUse.
  void start();
  // Inbound type 10: the series built for an auto-trade (null when the build failed).
  void onSeriesReady(int64_t id, std::unique_ptr<tillerbay::AutoTradeBarSeries> series, bool ok);
  // The auto-trade part of a tick.
  void onTick(const QKTick& tick);
  // Periodic work: the step of every enabled auto-trade that runs on the clock (process type 0).
  void stepClockDriven(int64_t nowSeconds);
  // Once a minute: queues the save of every auto-trade that is not archived.
  void saveUnarchived();
  // Merges a tick into a series; true when it started a new bar.
  bool appendTick(const char* contract, tillerbay::AutoTradeBarSeries* series, int64_t time, double price,
                  double volume);
  // The contract's record and session test for a tick at `time`; a tick outside the sessions is
  // reported (once a minute). Then the merge of that tick into any number of series.
  AutoTradeTickMerge tickMerge(const char* contract, int64_t time);
  static bool appendTick(const AutoTradeTickMerge& merge, tillerbay::AutoTradeBarSeries* series, int64_t time,
                         double price, double volume);
  // The tick as a series merges it; false for a tick outside the contract's sessions (merged nowhere).
  static bool barTickOf(const AutoTradeTickMerge& merge, int64_t time, double price, double volume,
                        tillerbay::AutoTradeBarTick& out);

  // Appends an auto-trade to its contract's list (the worker owns it then) and sends its status.
  tillerbay::ZRAutoTrade* registerForContract(const char* contract, AutoTradePtr autoTrade);
  tillerbay::ZRAutoTrade* find(int64_t id);
  // Takes the auto-trade of the id out of its contract's list (any list when the contract holds none
  // of that id); the caller owns it then. Null when none is listed.
  AutoTradePtr release(const char* contract, int64_t id);
  // In memory, else loaded from the database, bound to the worker, its kind settings loaded and
  // registered under `contract`; null when it is in neither.
  tillerbay::ZRAutoTrade* findOrLoad(int64_t id, const char* contract);
  // Event 710 with the auto-trade's detail.
  void publishDetail(const tillerbay::ZRAutoTrade& autoTrade);
  // What the auto-trade's last published detail showed over its realised total (a spread maker's
  // open rounds at the market); 0 for one never published. Any thread: the answers of the stored
  // auto-trades add it, so their 盈亏 agrees with the live one.
  double shownOverRealised(int64_t id) const;
  void clear();

  const Map& map() const noexcept { return map_; }
  // Counts the changes of the lists (an auto-trade registered or released, the lists loaded or
  // cleared), so a view of a list kept elsewhere knows when to take it again.
  uint64_t listsGeneration() const noexcept { return listsGeneration_; }
  // From now on the contract's tick prices are cached (a tick-driven auto-trade trades it).
  void keepTickPrices(const char* contract);
  const AutoTradeTickPrices* tickPrices(const char* contract) const;

  // Test aids: the trading-session test of the start's cancel step, and its pause between cancels.
  void setSessionTestForTest(bool (*inSession)(int kind)) noexcept { inSession_ = inSession; }
  void setCancelPauseMsForTest(int ms) noexcept { cancelPauseMs_ = ms; }

 private:
  void logLine(const char* level, const char* text);
  void cancelOwnWorkingOrders();

  CTPAccountWorker& worker_;
  std::unique_ptr<tillerbay::ZRAutoTradeTools> manager_;
  Map map_;
  uint64_t listsGeneration_ = 0;
  // What a tick of a contract with auto-trades (or with cached prices) needs of the hosting, found
  // by one lookup: the contract's list as of a lists generation, its latest tick, kept in place for
  // the auto-trades to read until the next, and its cached prices.
  struct ContractTicks {
    std::vector<AutoTradePtr>* list = nullptr;  // null: no list under the contract
    uint64_t listGeneration = ~uint64_t{0};     // the generation `list` was taken at
    QKTick kept{};
    std::unique_ptr<AutoTradeTickPrices> prices;
  };
  // Every contract listed in map_ or whose prices are kept has its entry; an entry stays for the
  // life of the hosting (its kept tick is referred to).
  ContractTicks& contractTicks(const std::string& contract);
  // The session test of the last tick merged (the same for every tick of that minute and rule).
  struct SessionMinute {
    int64_t minute = -1;  // minutes of the exchange's wall clock since the epoch; -1: none yet
    bool cffex = false;
    int dayClose = 0, nightClose = 0, zoneOffset = 0;
    bool inSession = false;
  };
  bool inTradingSession(int64_t time, bool cffex, int dayClose, int nightClose, int zoneOffset);

  std::map<std::string, ContractTicks, std::less<>> contractTicks_;
  SessionMinute lastSession_;
  std::unordered_map<std::string, int64_t> droppedMinute_;  // last tick-time minute a dropped tick was reported
  bool (*inSession_)(int kind) = nullptr;
  int cancelPauseMs_ = 100;
  mutable std::mutex shownMutex_;
  std::unordered_map<int64_t, double> shownOverRealised_;  // guarded by shownMutex_
};
