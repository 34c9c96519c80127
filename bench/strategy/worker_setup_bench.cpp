// An account worker's start and its periodic work with the strategies of a large account. The
// program database holds two accounts: 128 strategies with 512 trigger lines and 1,024 strategies
// (full strategy pool; one, two and four legs, each with its multi-leg contract) with 4,096 trigger
// lines (full line pool). Measured, per account size:
// - the load of strategies and lines from the database into the pools (with their completion);
// - the whole set-up after login without the broker's queries (the broker's answers are paced by the
//   broker, not by this program): loads, routes, subscriptions, first broadcast, run loop start;
// - one pass of the periodic work on the loaded worker (every stage on its schedule), with the
//   longest pass of the run and each stage's mean share; a pass has to stay well inside the 10 ms
//   periodic interval.
// Compare the 1,024 rows with the 128 rows of the same run: the load should grow linearly.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "backend/worker/ctp_account_worker.h"
#include "broker/account_contract_tables.h"
#include "broker/fix_string_object_pool_map.h"
#include "broker/fixed_object_pools.h"
#include "broker/tick_map.h"
#include "core/strategy_trigger_line.h"
#include "db/database_open.h"
#include "db/multileg_contract_data.h"
#include "db/program_database.h"
#include "db/strategy_data.h"
#include "db/trigger_line_data.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick.h"
#include "strategy/strategy_engine.h"

namespace {

constexpr const char* kContracts[4] = {"rb2410", "m2409", "IF2406", "SR409"};
constexpr const char* kExchanges[4] = {"SHFE", "DCE", "CFFEX", "CZCE"};
constexpr double kMultipliers[4] = {10, 10, 300, 10};
constexpr double kPrices[4] = {3500, 3000, 3600, 6000};

std::string accountOf(int strategies) { return "SETUPBENCH" + std::to_string(strategies); }

// The program database with both accounts, written once per process; removed at exit.
struct Store {
  std::filesystem::path dir;
  Store() {
    dir = std::filesystem::temp_directory_path() / ("kestrune-setup-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    openBackendDatabase(programDatabase(), (dir / "tamsilk.db").string(), "setup-bench");
    createFixedObjectPools();
    TickMap& map = backendTickMaps[4];
    for (int c = 0; c < 4; ++c) {
      register_contract(map, kContracts[c]);
      QKTick t;
      std::memset(&t, 0, sizeof t);
      copyFixedText(t.instrumentId, kContracts[c]);
      t.bidPrice1 = kPrices[c];
      t.askPrice1 = kPrices[c] + 1;
      t.lastPrice = kPrices[c];
      t.upperLimitPrice = 1e6;
      t.lowerLimitPrice = 0.01;
      map.publish(t);
      map.publish(t);
    }
    fill(128, 1'000'000);
    fill(1024, 2'000'000);
  }
  ~Store() {
    programDatabase().close();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  static void fill(int strategies, int64_t firstId) {
    const std::string account = accountOf(strategies);
    auto* table = new FIX_STRING_OBJECT_POOL_MAP(16);
    for (int c = 0; c < 4; ++c) {
      ContractTradeInfo* info = table->findOrAcquire(kContracts[c]);
      copyFixedText(info->contract, kContracts[c]);
      copyFixedText(info->exchange, kExchanges[c]);
      info->kind = 2;
      info->minTick = c == 2 ? 0.2 : 1;
      info->multiplier = kMultipliers[c];
      info->dayOpen = 900;
      info->dayClose = 1500;
      info->nightOpen = -1;
      info->nightClose = -1;
    }
    storeAccountContractTable(account.c_str(), table);
    ProgramDatabase& db = programDatabase();
    db.db.execDML("BEGIN");
    for (int i = 0; i < strategies; ++i) {
      const int64_t sid = firstId + i;
      const int legs = i % 4 == 3 ? 4 : i % 2 + 1;  // one, two, one, four legs
      FutureStrategy s{};
      s.id = sid;
      s.sequence = i + 1;
      copyFixedText(s.user_id, "u1");
      copyFixedText(s.account_id, account.c_str());
      copyFixedText(s.underlying, kContracts[0]);
      s.status = 1;
      s.direction = 1;
      s.is_multi_leg = legs > 1 ? 1 : 0;
      s.leg_count = legs;
      MultilegContract contract{};
      contract.id = sid;
      copyFixedText(contract.user_id, "u1");
      copyFixedText(contract.account_id, account.c_str());
      contract.leg_count = legs;
      for (int g = 0; g < legs; ++g) {
        FutureStrategyLeg& leg = s.legs[g];
        initStrategyLeg(&leg);
        leg.id = sid * 10 + g;
        leg.strategy_id = sid;
        leg.sequence = g;
        copyFixedText(leg.user_id, "u1");
        copyFixedText(leg.account_id, account.c_str());
        copyFixedText(leg.contract, kContracts[g]);
        copyFixedText(leg.exchange, kExchanges[g]);
        leg.multiplier = kMultipliers[g];
        leg.mintick = g == 2 ? 0.2 : 1;
        leg.num = 1;
        leg.direction = g % 2 == 0 ? 1 : -1;
        copyFixedText(contract.legs[g].contract, kContracts[g]);
        contract.legs[g].direction = leg.direction;
        contract.legs[g].num = 1;
        contract.legs[g].sequence = g;
      }
      insertStrategy(db, s);
      storeMultilegContract(db, contract);
      for (int k = 0; k < 4; ++k) {
        StrategyTriggerLine l{};
        l.id = sid * 4 + k;
        l.strategy_id = sid;
        copyFixedText(l.user_id, "u1");
        copyFixedText(l.account_id, account.c_str());
        copyFixedText(l.contract, kContracts[0]);
        l.status = 0;
        l.horizon_type = 1;
        l.trigged_action = k % 2 + 1;  // touch buy or touch sell
        l.trigged_position = 1;
        l.x1 = 1;
        l.x2 = 2;
        l.y1 = l.y2 = k % 2 == 0 ? 9000 : 100;  // never touched
        insertTriggerLine(db, l);
      }
    }
    db.db.execDML("COMMIT");
  }
};

Store& store() {
  static Store s;
  return s;
}

// A worker of one account with the strategy engine, not set up yet.
struct Worker {
  explicit Worker(int strategies) {
    store();
    account = std::make_unique<CTPAccount>();
    copyFixedText(account->id, accountOf(strategies).c_str());
    copyFixedText(account->user_id, "u1");
    account->exchange_type = 4;
    worker = std::make_unique<CTPAccountWorker>(account.get(), &programDatabase());
    engine = std::make_unique<StrategyEngineHooks>(*worker);
    worker->setEngineHooks(engine.get());
  }
  ~Worker() {
    worker->setEngineHooks(nullptr);
    worker->clearAll();
  }
  std::unique_ptr<CTPAccount> account;
  std::unique_ptr<CTPAccountWorker> worker;
  std::unique_ptr<StrategyEngineHooks> engine;
};

// Times `step` on a fresh worker per iteration (construction and tear-down not timed); `done` says
// whether the step did its work.
template <typename Step, typename Done>
void timeOnFreshWorkers(benchmark::State& state, Step step, Done done) {
  const int strategies = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<Worker>(strategies);
    state.ResumeTiming();
    const bool ran = step(*w);
    state.PauseTiming();
    if (!ran || !done(*w->worker, static_cast<std::size_t>(strategies))) state.SkipWithError("not everything was loaded");
    w.reset();
    state.ResumeTiming();
  }
  state.counters["strategies"] = strategies;
  state.counters["lines"] = strategies * 4;
}

bool allLoaded(CTPAccountWorker& worker, std::size_t strategies) {
  return worker.strategyPool().liveCount() == strategies && worker.triggerLinePool().liveCount() == strategies * 4;
}

void BM_LoadStrategiesAndLines(benchmark::State& state) {
  timeOnFreshWorkers(
      state,
      [](Worker& w) {
        w.engine->loadAtLogin(*w.worker);
        return true;
      },
      allLoaded);
}
BENCHMARK(BM_LoadStrategiesAndLines)->Arg(128)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SetUpWithoutBrokerQueries(benchmark::State& state) {
  timeOnFreshWorkers(state, [](Worker& w) { return w.worker->setupWithoutBrokerForTest(); }, allLoaded);
}
BENCHMARK(BM_SetUpWithoutBrokerQueries)->Arg(128)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(5);

int64_t g_wallSeconds = 0;
int64_t benchWallClock() { return g_wallSeconds; }

void BM_PeriodicPass(benchmark::State& state) {
  const int strategies = static_cast<int>(state.range(0));
  Worker w(strategies);
  // A fixed wall clock inside the day session (10:00 China time): the once-a-minute saves run on the
  // first pass only, the time-driven stages see one moment.
  g_wallSeconds = 1'718'071'200;
  w.worker->setClockForTest(&benchWallClock);
  w.engine->loadAtLogin(*w.worker);
  w.engine->routeAtLogin(*w.worker, g_wallSeconds);
  int64_t runLoopMs = 1'000'000;
  w.worker->runPeriodicWork(runLoopMs);
  uint64_t before[AccountWorker::kSubstageSlots], maxBefore[AccountWorker::kSubstageSlots];
  for (int i = 0; i < AccountWorker::kSubstageSlots; ++i) {
    before[i] = w.worker->substageTotalNs(i);
    maxBefore[i] = w.worker->substageMaxNs(i);
  }
  double longestPassUs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    w.worker->runPeriodicWork(runLoopMs += 10);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (us > longestPassUs) longestPassUs = us;
  }
  state.counters["strategies"] = strategies;
  state.counters["longest_pass_us"] = longestPassUs;
  // Mean time per pass of each stage that takes a measurable share (stage numbers as the worker
  // names them: 3 the trigger-line scan, 4 the strategy scan, 6 routes and recycling, ...).
  const double passes = static_cast<double>(state.iterations());
  for (int i = 1; i < AccountWorker::kSubstageSlots; ++i) {
    const double us = static_cast<double>(w.worker->substageTotalNs(i) - before[i]) / 1000.0 / passes;
    if (us >= 1) state.counters["stage" + std::to_string(i) + "_us"] = us;
    // The longest run of a stage inside the measured passes (when it beat the first pass's).
    if (w.worker->substageMaxNs(i) > maxBefore[i])
      state.counters["stage" + std::to_string(i) + "_max_us"] = static_cast<double>(w.worker->substageMaxNs(i)) / 1000.0;
  }
}
BENCHMARK(BM_PeriodicPass)->Arg(128)->Arg(1024)->Unit(benchmark::kMicrosecond)->Iterations(6000);

}  // namespace
