#pragma once
// A worker of a stock-option account with the strategy engine: the underlying 510050, two calls at 3.0
// and 3.1 and a put at 3.0 of one expiry a month away, a bull call spread strategy held in lots, the
// exchange's answer to a combination request, and a steady clock the test moves.

#include <cstring>

#include "shared/records/qk_trade_records.h"
#include "strategy/stock_option_combinations.h"
#include "strategy_engine_fixture.h"

inline int64_t g_comboSteadyMs = 0;
inline int64_t comboSteadyClock() { return g_comboSteadyMs; }

struct StockOption : EngineFixture {
  StockOption() : EngineFixture(3) {
    g_comboSteadyMs = 5'000'000;
    worker->setSteadyClockForTest(&comboSteadyClock);
    ContractTradeInfo* u = addContract("510050", "SSE", 0.001, 10000);
    u->kind = 0;
    option("10007001", 1, 3.0);
    option("10007002", 1, 3.1);
    option("10007003", -1, 3.0);
  }
  ContractTradeInfo* option(const char* code, int callOrPut, double strike) {
    ContractTradeInfo* c = addContract(code, "SSE", 0.0001, 10000);
    c->kind = 1;
    c->isOption = true;
    c->callOrPut = callOrPut;
    c->strike = strike;
    c->expireDate = static_cast<int32_t>(tools().now() + 30 * 86400);
    copyFixedText(c->underlying, "510050");
    return c;
  }
  // A bull call spread of `lots`, held and classified.
  FutureStrategy* spread(int lots) {
    FutureStrategy* s = strategy({{"10007001", 1, 1}, {"10007002", -1, 1}});
    copyFixedText(s->underlying, "510050");
    s->direction = 1;
    s->accumulate_quantity = lots;
    s->multileg_contract_class = 1;
    info("10007001")->tdLongLots = lots;
    info("10007002")->tdShortLots = lots;
    return s;
  }
  QKCombAction answer(const QKCombActionInput& request, int volume, const char* tradeId) {
    QKCombAction a;
    std::memset(&a, 0, sizeof a);
    copyFixedText(a.combTradeId, tradeId);
    copyFixedText(a.instrument, request.instrument);
    copyFixedText(a.actionRef, request.actionRef);
    a.direction = request.direction;
    a.combDirection = request.combDirection;
    a.volume = volume;
    return a;
  }
};
