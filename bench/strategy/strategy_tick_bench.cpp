// The strategy engine's tick path: dispatchTickToStrategies for 0, 1, 100 and 1,024 strategies routed
// to the ticking contract with 4,096 trigger lines on it (none of them touches), with the heap
// allocations on the path counted (must stay 0; the benchmark fails otherwise); and the periodic pass
// over full pools, which has to stay well inside the 10 ms interval of the periodic work.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "backend/worker/ctp_account_worker.h"
#include "broker/account_contract_tables.h"
#include "broker/fix_string_object_pool_map.h"
#include "broker/tick_map.h"
#include "core/strategy_trigger_line.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick.h"
#include "shared/records/wire_records.h"
#include "strategy/future_strategy_tools.h"
#include "support/allocation_counter.h"

namespace {

// Builds the account, its contract table, the worker, the strategy tools, the tick and the routed
// strategies and lines in the constructor, so the timed loops hold little beyond the call under
// test.
struct Bench {
  explicit Bench(int strategies) {
    const std::string id = "BENCH" + std::to_string(strategies);
    auto* table = new FIX_STRING_OBJECT_POOL_MAP(16);
    ContractTradeInfo* c = table->findOrAcquire("rb2410");
    copyFixedText(c->contract, "rb2410");
    copyFixedText(c->exchange, "SHFE");
    c->kind = 2;
    c->minTick = 1;
    c->multiplier = 10;
    storeAccountContractTable(id.c_str(), table);
    account = std::make_unique<CTPAccount>();
    copyFixedText(account->id, id.c_str());
    account->exchange_type = 4;
    worker = std::make_unique<CTPAccountWorker>(account.get(), nullptr);
    tools = std::make_unique<FutureStrategyTools>(*worker);
    // The index matches the account's exchange_type above. This map outlives the Bench, so each
    // run registers and publishes into the same one; the slot is looked up after registration and
    // later goes to the dispatch together with the tick.
    TickMap& map = backendTickMaps[4];
    register_contract(map, "rb2410");
    std::memset(&tick, 0, sizeof tick);
    copyFixedText(tick.instrumentId, "rb2410");
    tick.bidPrice1 = 3500;
    tick.askPrice1 = 3501;
    tick.lastPrice = 3500;
    map.publish(tick);
    map.publish(tick);
    slot = map.indexOf("rb2410");
    for (int i = 0; i < strategies; ++i) {
      FutureStrategy* s = tools->newStrategy(100000 + i);
      copyFixedText(s->account_id, id.c_str());
      s->leg_count = 1;
      copyFixedText(s->legs[0].contract, "rb2410");
      copyFixedText(s->underlying, "rb2410");
      s->legs[0].direction = 1;
      s->legs[0].num = 1;
      s->legs[0].multiplier = 10;
      s->status = 1;
      tools->registerStrategy(*s);
    }
    for (int i = 0; i < 4096; ++i) {
      StrategyTriggerLine* l = tools->newTriggerLine(500000 + i);
      copyFixedText(l->contract, "rb2410");
      l->strategy_id = strategies > 0 ? 100000 + i % strategies : 0;
      l->x1 = 1;
      l->x2 = 2;
      l->y1 = 9000;  // far above: never touched
      tools->routes().routeTriggerLine(*l);
    }
  }
  // Runs while the tools still exist. The members then go in reverse order of declaration: tools
  // before the worker they were built on, worker before the account it was given. Keep the fields
  // in this order.
  ~Bench() { worker->clearAll(); }
  std::unique_ptr<CTPAccount> account;
  std::unique_ptr<CTPAccountWorker> worker;
  std::unique_ptr<FutureStrategyTools> tools;
  QKTick tick;
  int slot = -1;
};

void BM_DispatchTickToStrategies(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)));
  b.tools->dispatchTickToStrategies(b.tick, b.slot);  // first run: caches filled
  uint64_t allocs = 0;
  for (auto _ : state) {
    // Read right around the call, so allocations of the set-up and the first dispatch stay out.
    // The counter covers the process: an allocation by another thread in this window would count
    // too.
    const uint64_t before = heapAllocations.load(std::memory_order_relaxed);
    b.tools->dispatchTickToStrategies(b.tick, b.slot);
    allocs += heapAllocations.load(std::memory_order_relaxed) - before;
  }
  state.counters["allocs"] = static_cast<double>(allocs);
  if (allocs != 0) state.SkipWithError("the tick path allocated");
}
BENCHMARK(BM_DispatchTickToStrategies)->Arg(0)->Arg(1)->Arg(100)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_PeriodicPassFullPools(benchmark::State& state) {
  Bench b(1024);
  int64_t now = 1717988400;
  // The time handed in moves on by one with each pass, so no two passes of a run get the same
  // value.
  for (auto _ : state) b.tools->periodicPass(++now);
  state.counters["strategies"] = 1024;
  state.counters["lines"] = 4096;
}
BENCHMARK(BM_PeriodicPassFullPools)->Unit(benchmark::kMillisecond);

}  // namespace
