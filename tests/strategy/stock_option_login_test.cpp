// Set-up of a stock-option account against a scripted broker: the underlyings are read, the
// combination positions the broker reports at login reach the engine's check (rows it no longer
// reports leave the strategy and the database) and go out as event 311; a combination query that
// fails keeps every row and asks again.

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "db/stock_option_comb_data.h"
#include "db/strategy_data.h"
#include "shared/records/qk_trade_records.h"
#include "strategy_engine_fixture.h"
#include "support/poll_for.h"

namespace {

constexpr int64_t kSpreadId = 7301;

struct StockOptionLogin : EngineFixture {
  StockOptionLogin() : EngineFixture(3) {
    addContract("510050", "SSE", 0.001, 10000)->kind = 0;
    option("10007001", 3.0);
    option("10007002", 3.1);
    scriptLoginBroker([this](const std::string& method, int requestId) {
      if (method == "comb")
        for (const QKCombPosition& p : reported) trader->onQueryCombPosition(&p, requestId, false);
    });
    worker->setEventSinkAttached(true);
    storeSpread();
  }
  void option(const char* code, double strike) {
    ContractTradeInfo* c = addContract(code, "SSE", 0.0001, 10000);
    c->kind = 1;
    c->isOption = true;
    c->callOrPut = 1;
    c->strike = strike;
    c->expireDate = static_cast<int32_t>(tools().now() + 30 * 86400);
    copyFixedText(c->underlying, "510050");
  }
  // A running bull call spread of 3 lots, declared as two combinations of 1 and 2 lots.
  void storeSpread() {
    FutureStrategy s{};
    s.id = kSpreadId;
    s.sequence = static_cast<int32_t>(kSpreadId);
    copyFixedText(s.user_id, "u1");
    copyFixedText(s.account_id, id.c_str());
    copyFixedText(s.underlying, "510050");
    s.status = 1;
    s.direction = 1;
    s.is_multi_leg = 1;
    s.leg_count = 2;
    s.accumulate_quantity = 3;
    s.comb_volume = 3;
    for (int i = 0; i < 2; ++i) {
      FutureStrategyLeg& g = s.legs[i];
      initStrategyLeg(&g);
      g.id = kSpreadId * 10 + i;
      g.strategy_id = kSpreadId;
      g.sequence = i;
      copyFixedText(g.user_id, "u1");
      copyFixedText(g.account_id, id.c_str());
      copyFixedText(g.contract, i == 0 ? "10007001" : "10007002");
      g.direction = i == 0 ? 1 : -1;
      g.num = 1;
      g.multiplier = 10000;
      g.mintick = 0.0001;
    }
    ASSERT_EQ(insertStrategy(programDatabase(), s), 0);
    updateStrategyCombInfo(programDatabase(), s);
    const struct {
      const char* tradeId;
      int lots;
    } rows[] = {{"KEPT", 1}, {"GONE", 2}};
    int n = 0;
    for (const auto& r : rows) {
      StrategyCombRecord c;
      copyFixedText(c.id, std::to_string(++n).c_str());
      copyFixedText(c.user_id, "u1");
      copyFixedText(c.account_id, id.c_str());
      copyFixedText(c.strategy_id, std::to_string(kSpreadId).c_str());
      copyFixedText(c.comb_trade_id, r.tradeId);
      copyFixedText(c.comb_instrument_id, "10007001&10007002");
      copyFixedText(c.comb_strategy_type, "CNSJC");
      c.comb_volume = r.lots;
      c.comb_direction = 1;
      insertStrategyComb(programDatabase(), c);
    }
  }
  void report(const char* tradeId, int lots) {
    QKCombPosition p;
    std::memset(&p, 0, sizeof p);
    copyFixedText(p.comTradeId, tradeId);
    copyFixedText(p.combInstrumentId, "10007001&10007002");
    copyFixedText(p.exchangeId, "SSE");
    p.totalAmount = lots;
    reported.push_back(p);
  }
  std::set<std::string> storedRows() {
    std::set<std::string> out;
    StrategyCombRecord rows[32];
    int count = 0;
    queryFutureStrategyCombList(programDatabase(), "u1", id.c_str(), std::to_string(kSpreadId).c_str(), rows, &count);
    for (int i = 0; i < count; ++i) out.insert(rows[i].comb_trade_id);
    return out;
  }
  int storedCombVolume() {
    return programDatabase().db.execScalar(
        ("SELECT comb_volume FROM future_strategy WHERE id = " + std::to_string(kSpreadId)).c_str());
  }
  // The combination trade ids of the event-311 records, the empty record as "".
  std::vector<std::string> publishedCombinations() {
    std::vector<std::string> ids;
    while (const StreamEvent* ev = worker->peekOutboundEvent()) {
      if (ev->type == 4 && ev->code == 311) {
        QKCombPositionUpdate update;  // the payload is not aligned for the record: copied out
        std::memcpy(&update, ev->payload, sizeof update);
        ids.emplace_back(update.comTradeId);
      }
      worker->popOutboundEvent();
    }
    return ids;
  }

  std::vector<QKCombPosition> reported;  // what the broker answers to a combination query
};

TEST_F(StockOptionLogin, CombinationsTheBrokerNoLongerReportsLeaveAtSetUp) {
  report("KEPT", 1);
  programDatabase().db.execDML("INSERT INTO stock_option_underlying VALUES ('510050', '50ETF', 'SSE', '上交所', 10000, 0.001, 0)");
  ASSERT_TRUE(worker->setup());
  EXPECT_EQ(worker->stockOptionUnderlyings().count("510050"), 1u) << "read at set-up for the subscriptions";
  EXPECT_TRUE(pollFor([&] { return trader->sentOf("comb").size() == 1; })) << "one query, answered";
  worker->clearAll();  // the run loop gone (and the trader adapter with it), what set-up did can be read
  EXPECT_EQ(storedRows(), (std::set<std::string>{"KEPT"}));
  EXPECT_EQ(storedCombVolume(), 1) << "the dissolved row's two lots are gone from the strategy";
  EXPECT_EQ(publishedCombinations(), (std::vector<std::string>{"KEPT"}));
}

TEST_F(StockOptionLogin, AFailedCombinationQueryKeepsEveryRowAndAsksAgain) {
  report("KEPT", 1);
  // Set-up's query and the requery it asks for both fail.
  trader->answers["comb"] = {QueryFakeTrader::Answer::Error, QueryFakeTrader::Answer::Error};
  ASSERT_TRUE(worker->setup()) << "the account still starts";
  EXPECT_TRUE(pollFor([&] { return trader->sentOf("comb").size() == 2; })) << "the requery went out";
  worker->clearAll();
  EXPECT_EQ(storedRows(), (std::set<std::string>{"KEPT", "GONE"})) << "no list, no row is taken for dissolved";
  EXPECT_EQ(storedCombVolume(), 3);
  EXPECT_EQ(publishedCombinations(), (std::vector<std::string>{""})) << "the empty snapshot is published";
}

}  // namespace
