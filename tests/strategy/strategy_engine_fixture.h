#pragma once
// A worker of the simulated-CTP kind with its contract table, a recording trader and the strategy
// engine, driven directly on the test thread (the run loop is not started).

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/account_query_thread.h"
#include "../backend/query_thread_fake_trader.h"
#include "../backend/backend_test_dirs.h"
#include "db/database_open.h"
#include "db/multileg_contract_data.h"
#include "db/program_database.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_events.h"
#include "broker/account_contract_tables.h"
#include "broker/fix_string_object_pool_map.h"
#include "broker/tick_map.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick.h"
#include "shared/records/wire_records.h"
#include "shared/strategy_model/multileg_contract.h"
#include "strategy/future_strategy_tools.h"
#include "strategy/strategy_engine.h"

class RecordingTrader : public QueryFakeTrader {
 public:
  std::vector<QKOrderRequest> inserts;
  std::vector<std::string> cancels;
  int insertResult = 0;
  int InsertOrder(const QKOrderRequest& r) override {
    inserts.push_back(r);
    return insertResult;
  }
  std::vector<QKCombActionInput> combActions;
  int combActionResult = 0;
  int InsertCombAction(const QKCombActionInput& input) override {
    combActions.push_back(input);
    return combActionResult;
  }
  std::vector<std::string> cancelExchanges;  // the exchange each cancel named
  int CancelOrder(const char* sysId, const char*, const char* exchange) override {
    cancels.emplace_back(sysId);
    cancelExchanges.emplace_back(exchange != nullptr ? exchange : "");
    return 0;
  }
};

struct EngineFixture : ::testing::Test {
  explicit EngineFixture(int exchangeType = 4) {
    id = std::string("SE") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    id.resize(std::min<std::size_t>(id.size(), 30));
    table = new FIX_STRING_OBJECT_POOL_MAP(64);
    addContract("rb2410", "SHFE", 1.0, 10);
    addContract("m2409", "DCE", 1.0, 10);
    addContract("IF2406", "CFFEX", 0.2, 300);
    storeAccountContractTable(id.c_str(), table);
    account = std::make_unique<CTPAccount>();
    copyFixedText(account->id, id.c_str());
    copyFixedText(account->user_id, "u1");
    account->exchange_type = exchangeType;
    openBackendDatabase(programDatabase(), (dir.path() / "tamsilk.db").string(), "strategy-engine");
    worker = std::make_unique<CTPAccountWorker>(account.get(), &programDatabase());
    trader = new RecordingTrader();
    worker->attachTrader(trader);
    engine = std::make_unique<StrategyEngineHooks>(*worker);
    worker->setEngineHooks(engine.get());
    forgetEarlierTicks();
  }
  ~EngineFixture() override {
    worker->setEngineHooks(nullptr);
    worker->clearAll();
    worker.reset();
    programDatabase().close();
  }

  ContractTradeInfo* addContract(const char* code, const char* exchange, double tick, double multiplier) {
    ContractTradeInfo* c = table->findOrAcquire(code);
    copyFixedText(c->contract, code);
    copyFixedText(c->exchange, exchange);
    c->kind = 2;
    c->minTick = tick;
    c->multiplier = multiplier;
    c->dayOpen = 900;
    c->dayClose = 1500;
    c->nightOpen = -1;
    c->nightClose = -1;
    return c;
  }
  ContractTradeInfo* info(const char* code) { return worker->contractInfo(code); }
  // Set-up against a scripted broker: funds of 100,000 and every list empty, after the records that
  // `lists` (when given) answers for a query; the query thread's pacing is shortened.
  void scriptLoginBroker(std::function<void(const std::string& method, int requestId)> lists = {}) {
    trader->reply = [this, lists](const std::string& method, const std::string&, int requestId) {
      if (method == "funds") {
        QKAccountData funds{};
        copyFixedText(funds.AccountID, id.c_str());
        funds.Balance = funds.Available = 100000;
        trader->onQueryTradingAccount(funds, requestId);
        return;
      }
      if (lists) lists(method, requestId);
      // Every list query ends here (the callbacks all lead to the query thread's one reply matcher).
      trader->onQueryPosition(nullptr, requestId, true);
    };
    worker->setQueryThreadForTest(std::make_unique<AccountQueryThread>(fastQueryTiming()));
  }
  FutureStrategyTools& tools() { return engine->tools(); }
  // The operation-log lines the worker has sent since the last call, one per line (every other
  // outbound event is taken away with them).
  std::string operationLog() {
    std::string text;
    while (const StreamEvent* ev = worker->peekOutboundEvent()) {
      if (ev->type == 4 && ev->code == 900) {
        QKLogEventRecord r;
        std::memcpy(&r, ev->payload, sizeof r);
        r.text[sizeof r.text - 1] = '\0';
        text += r.text;
        text += '\n';
      }
      worker->popOutboundEvent();
    }
    return text;
  }

  // The tick map outlives a test: whatever an earlier test of this process published is overwritten
  // with an unpriced tick, so that each test starts without usable ticks.
  void forgetEarlierTicks() {
    TickMap& map = backendTickMaps[worker->exchangeType()];
    for (std::size_t i = 0; i < kTickMapSlots; ++i) {
      QKTick t;
      if (!map.readByIndex(static_cast<int>(i), t)) continue;
      const std::string code(t.instrumentId, strnlen(t.instrumentId, sizeof t.instrumentId));
      tick(code.c_str(), 0, 0, 0);
    }
  }
  // Publishes a tick twice (the map's validity flag speaks of the tick before); its limit prices lie
  // far from the prices unless given.
  void tick(const char* code, double bid, double ask, double last, int64_t when = 0, double upper = 1e6,
            double lower = 0.01) {
    TickMap& map = backendTickMaps[worker->exchangeType()];
    tickPublishStopped = 0;  // an earlier shut-down in this process may have stopped publishing
    register_contract(map, code);
    QKTick t;
    std::memset(&t, 0, sizeof t);
    copyFixedText(t.instrumentId, code);
    t.bidPrice1 = bid;
    t.askPrice1 = ask;
    t.lastPrice = last;
    t.upperLimitPrice = upper;
    t.lowerLimitPrice = lower;
    t.receiveTimeSec = when;
    map.publish(t);
    map.publish(t);
  }
  // Runs the worker's tick step for the contract.
  void deliver(const char* code) {
    TickMap& map = backendTickMaps[worker->exchangeType()];
    QKTick t;
    ASSERT_TRUE(map.read(code, t));
    tools().dispatchTickToStrategies(t, map.indexOf(code));
  }

  // A pooled strategy of one or more legs: {contract, direction, num}.
  struct LegSpec {
    const char* contract;
    int direction;
    int num;
  };
  FutureStrategy* strategy(std::initializer_list<LegSpec> legs, int64_t sid = 0) {
    static int64_t next = 9000;
    const int64_t sidUsed = sid ? sid : ++next;
    FutureStrategy* s = tools().newStrategy(sidUsed);
    if (s == nullptr) return nullptr;
    copyFixedText(s->user_id, "u1");
    copyFixedText(s->account_id, id.c_str());
    s->sequence = static_cast<int32_t>(sidUsed);
    int i = 0;
    for (const LegSpec& l : legs) {
      FutureStrategyLeg& g = s->legs[i];
      g.id = sidUsed * 10 + i + 1;
      copyFixedText(g.contract, l.contract);
      g.direction = l.direction;
      g.num = l.num;
      const ContractTradeInfo* c = info(l.contract);
      g.multiplier = c ? c->multiplier : 1;
      g.mintick = c ? c->minTick : 1;
      ++i;
    }
    s->leg_count = i;
    s->is_multi_leg = i > 1 ? 1 : 0;
    copyFixedText(s->underlying, s->legs[0].contract);
    s->status = 1;
    tools().registerStrategy(*s);
    return s;
  }
  // A two-leg multi-leg contract row of this account in the program database.
  void storeCombination(int64_t contractId, const char* legA, const char* legB, const char* name) {
    MultilegContract row{};
    row.id = contractId;
    copyFixedText(row.user_id, "u1");
    copyFixedText(row.account_id, id.c_str());
    copyFixedText(row.name, name);
    row.leg_count = 2;
    copyFixedText(row.legs[0].contract, legA);
    copyFixedText(row.legs[1].contract, legB);
    ASSERT_EQ(storeMultilegContract(programDatabase(), row), 1);
  }
  // The trade of a leg order's full remaining volume at a price.
  QKTradeData trade(const StrategyBatchLegOrder& leg, double price, int volume = 0) {
    QKTradeData t;
    std::memset(&t, 0, sizeof t);
    copyFixedText(t.InstrumentID, leg.leg->contract);
    t.direction = leg.direction == 1 ? 0 : 1;
    t.offsetFlag = leg.action == 0 ? 0 : 1;
    t.Price = price;
    t.Volume = volume ? volume : leg.origin_volume - leg.trade_volume;
    return t;
  }
  StrategyBatchOrder* batchOf(const std::string& idText) {
    return idText.empty() ? nullptr : worker->batchPool().find(std::stoll(idText));
  }

  TestDir dir;
  std::string id;
  FIX_STRING_OBJECT_POOL_MAP* table = nullptr;
  std::unique_ptr<CTPAccount> account;
  std::unique_ptr<CTPAccountWorker> worker;
  RecordingTrader* trader = nullptr;
  std::unique_ptr<StrategyEngineHooks> engine;
};
