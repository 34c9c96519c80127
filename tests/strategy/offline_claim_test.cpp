// The offline trade claim of the set-up: the broker's trades of the day that filled stored leg orders
// while the program was away are booked into their strategies once, never again on a later set-up.

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "strategy_engine_fixture.h"
#include "backend/worker/worker_events.h"
#include "backend/worker/worker_text.h"
#include "db/order_history_rows.h"
#include "db/strategy_data.h"
#include "shared/runtime/fixed_object_pool.h"
#include "support/poll_for.h"

namespace {

// The worker's clock reads this variable and storeLegOrder counts a row's age back from it, so a
// test that changes the time must do so before it stores its rows.
int64_t g_wall = 1'797'300'000;
int64_t wallClock() { return g_wall; }

// Puts leg order rows straight into the database and broker trades into the worker, so that
// claimOfflineTrades can be called by itself, without a set-up around it.
struct OfflineClaim : EngineFixture {
  OfflineClaim() {
    worker->setClockForTest(&wallClock);
    worker->setEventSinkAttached(true);
  }

  // Writes the row by SQL, as an earlier run of the program would have left it. The lots still
  // open are `origin` less `traded`, and `direction` is 1 or -1 here, while a trade uses 0 and 1.
  void storeLegOrder(int64_t legOrderId, int64_t sid, int64_t legId, const char* contract, int direction, int origin,
                     int traded, const std::string& ref, int64_t ageSeconds) {
    programDatabase().db.execDML(
        ("INSERT INTO future_strategy_leg_order (id, user_id, account_id, strategy_id, leg_id, batch_id, contract, "
         "direction, action, origin_volume, trade_volume, order_ref, created_date) VALUES (" +
         std::to_string(legOrderId) + ", 'u1', '" + id + "', " + std::to_string(sid) + ", " + std::to_string(legId) +
         ", 1, '" + contract + "', " + std::to_string(direction) + ", 0, " + std::to_string(origin) + ", " +
         std::to_string(traded) + ", '" + ref + "', " + std::to_string(g_wall - ageSeconds) + ")")
            .c_str());
  }
  // Reads the lots from the database and not from the worker's memory, since the row is what the
  // next set-up starts from.
  int storedTraded(int64_t legOrderId) {
    return programDatabase().db.execScalar(
        ("SELECT trade_volume FROM future_strategy_leg_order WHERE id = " + std::to_string(legOrderId)).c_str());
  }
  // An opening trade of the day as the broker lists it.
  static QKTradeData tradeOf(const std::string& ref, const char* contract, int direction, int volume, double price) {
    // The counter runs on through the whole process, so two trades of one order never share a
    // TradeID.
    static int serial = 0;
    QKTradeData t;
    std::memset(&t, 0, sizeof t);
    copyFixedText(t.OrderRef, ref.c_str());
    copyFixedText(t.InstrumentID, contract);
    copyFixedText(t.ExchangeID, "SHFE");
    copyFixedText(t.TradeID, ("T" + std::to_string(++serial)).c_str());
    t.direction = direction;
    t.Volume = volume;
    t.Price = price;
    return t;
  }
  // The trade enters the worker's trade list.
  void brokerTrade(const std::string& ref, const char* contract, int direction, int volume, double price) {
    QKTradeData t = tradeOf(ref, contract, direction, volume, price);
    FixedObjectPool none(1, 8);
    worker->onTrade(t, none);
  }
};

}  // namespace

TEST_F(OfflineClaim, TradesOfLegOrdersAreClaimedOnceUpToTheirLotsAndNeverAgain) {
  struct Trade {
    int direction;  // 0 buy, 1 sell
    int volume;
  };
  // `claims` is the number of trades claimed, `rowAfter` the row's traded lots afterwards (0
  // stands for unchanged) and `position` the signed lots the strategy gains. In the first case the
  // trades total 5 and 2 are already booked, so one claim brings 3. In the second, 2 and 2 meet 3
  // open lots: the first trade gives 2 and the other only 1, which makes two claims and a row of
  // 3.
  const struct Case {
    const char* name;
    int rowDirection, origin, traded;
    int64_t age;
    std::vector<Trade> trades;
    bool inPool, legKnown;
    int claims, rowAfter, position;
  } cases[] = {
      {"five lots, two booked live, three missed", 1, 5, 2, 600, {{0, 2}, {0, 3}}, true, true, 1, 5, 3},
      {"two trades of two for three open lots", 1, 3, 0, 600, {{0, 2}, {0, 2}}, true, true, 2, 3, 3},
      {"a sell leg", -1, 2, 0, 600, {{1, 2}}, true, true, 1, 2, -2},
      {"more traded than ordered", 1, 2, 0, 600, {{0, 5}}, true, true, 1, 2, 2},
      {"a row of three days ago", 1, 2, 0, 3 * 86400, {{0, 2}}, true, true, 0, 0, 0},
      {"a trade in the other direction", 1, 2, 0, 600, {{1, 2}}, true, true, 0, 0, 0},
      {"its strategy is not running", 1, 2, 0, 600, {{0, 2}}, false, true, 0, 0, 0},
      {"its leg is unknown", 1, 2, 0, 600, {{0, 2}}, true, false, 0, 0, 0},
  };
  int64_t n = 0;
  for (const Case& k : cases) {
    ++n;
    // The cases share one worker and one database, and earlier trades stay listed, so each case
    // has its own strategy, row and order reference.
    const int64_t sid = 7000 + n, legOrderId = 8000 + n;
    const std::string ref = "  " + std::to_string(1215000000 + n);  // the broker's text may be padded
    // Without a strategy in the pool the trade has nowhere to be booked; the row must then keep
    // its lots.
    FutureStrategy* s = k.inPool ? strategy({{"rb2410", 1, 1}}, sid) : nullptr;
    // The leg ids follow the strategy id, 70011 for the first leg of 7001; 99 belongs to no leg.
    const int64_t legId = k.legKnown ? sid * 10 + 1 : 99;
    // The row gets the reference without the two leading blanks that the trades carry, so a claim
    // depends on the comparison ignoring them.
    storeLegOrder(legOrderId, sid, legId, "rb2410", k.rowDirection, k.origin, k.traded, ref.substr(2), k.age);
    for (const Trade& t : k.trades) brokerTrade(ref, "rb2410", t.direction, t.volume, 3500 + n);
    // Empties the log, so that the text read after the claim belongs to this case alone.
    operationLog();
    EXPECT_EQ(worker->claimOfflineTrades(), k.claims) << k.name;
    EXPECT_EQ(storedTraded(legOrderId), k.rowAfter == 0 ? k.traded : k.rowAfter) << k.name;
    if (s != nullptr) {
      EXPECT_EQ(s->accumulate_quantity, k.position) << k.name;
      EXPECT_EQ(s->legs[0].accumulate_quantity, k.legKnown ? k.position : 0) << k.name;
    }
    const std::string log = operationLog();
    if (k.claims > 0) {
      EXPECT_NE(log.find("离线成交认领 rb2410 " + std::string(k.rowDirection == 1 ? "买" : "卖") + "开"), std::string::npos)
          << k.name << "\n" << log;
      EXPECT_NE(log.find("重启期间成交, ref=" + ref.substr(2) + ", 已入账"), std::string::npos) << k.name;
    }
  }

  // A later set-up reads the rows as the claims left them: nothing is claimed twice.
  EXPECT_EQ(worker->claimOfflineTrades(), 0);
  // The position stays at the 3 claimed lots; the 2 lots the row had as booked beforehand were
  // never in this strategy.
  EXPECT_EQ(tools().findStrategy(7001)->accumulate_quantity, 3);
  EXPECT_EQ(tools().findStrategy(7002)->accumulate_quantity, 3);
  EXPECT_EQ(storedTraded(8002), 3);
}

// Each leg has its own order row and reference, so the two claims are made separately. One lot
// bought and one sold leave the legs at 1 and -1, which together are a single unit of the spread.
TEST_F(OfflineClaim, AClaimedLegOfASpreadMovesTheSpreadThroughItsLegs) {
  FutureStrategy* s = strategy({{"rb2410", 1, 1}, {"m2409", -1, 1}}, 7100);
  storeLegOrder(8101, 7100, 71001, "rb2410", 1, 1, 0, "1215000101", 60);
  storeLegOrder(8102, 7100, 71002, "m2409", -1, 1, 0, "1215000102", 60);
  brokerTrade("1215000101", "rb2410", 0, 1, 3500);
  brokerTrade("1215000102", "m2409", 1, 1, 3000);
  EXPECT_EQ(worker->claimOfflineTrades(), 2);
  EXPECT_EQ(s->legs[0].accumulate_quantity, 1);
  EXPECT_EQ(s->legs[1].accumulate_quantity, -1);
  EXPECT_EQ(s->accumulate_quantity, 1) << "one spread unit";
  // The leg held nothing before, so its average cost is simply the price of the claimed trade.
  EXPECT_DOUBLE_EQ(s->legs[0].hold_average_cost_price, 3500);
  EXPECT_EQ(worker->claimOfflineTrades(), 0);
}

namespace {

// Set-up against a scripted broker whose trade list holds what the program booked before it stopped
// and what traded while it was away.
struct ClaimAtSetUp : OfflineClaim {
  std::vector<QKTradeData> listed;  // the broker's trades of the day

  // Answers the trade query with everything in `listed`. The lambda looks up `trader` when it is
  // called, and the script has to be installed again after a restart has replaced the trader.
  void scriptBroker() {
    scriptLoginBroker([this](const std::string& method, int requestId) {
      if (method == "trades")
        for (const QKTradeData& t : listed) trader->onQueryTrade(&t, requestId, false);
    });
  }
  // The program stops and starts again on the same database.
  void restart() {
    // The order matters: the worker is stopped and its hooks taken off before worker and engine
    // go, and the new engine is built on the new worker before being hooked to it. The new worker
    // isn't given the test clock, and what it knows of strategies and orders must come from the
    // database.
    worker->clearAll();
    worker->setEngineHooks(nullptr);
    worker.reset();
    engine.reset();
    worker = std::make_unique<CTPAccountWorker>(account.get(), &programDatabase());
    trader = new RecordingTrader();
    worker->attachTrader(trader);
    engine = std::make_unique<StrategyEngineHooks>(*worker);
    worker->setEngineHooks(engine.get());
    scriptBroker();
  }
  int storedPosition(int64_t sid) {
    return programDatabase().db.execScalar(
        ("SELECT accumulate_quantity FROM future_strategy WHERE id = " + std::to_string(sid)).c_str());
  }
};

}  // namespace

TEST_F(ClaimAtSetUp, TradesMadeWhileTheProgramWasAwayAreBookedAtSetUpOnceAcrossRestarts) {
  // A running one-leg strategy holding the lot booked before the stop; its 4-lot order traded 2 more
  // and still works (the row stays open for the next set-up).
  FutureStrategy s{};
  // The strategy is filled in by hand and saved, not put into the worker's pool, because set-up
  // has to load it from the database.
  s.id = 7400;
  s.sequence = 7400;
  copyFixedText(s.user_id, "u1");
  copyFixedText(s.account_id, id.c_str());
  copyFixedText(s.underlying, "rb2410");
  s.status = 1;
  s.direction = 1;
  s.accumulate_quantity = 1;
  s.leg_count = 1;
  FutureStrategyLeg& g = s.legs[0];
  initStrategyLeg(&g);
  g.id = 74001;
  g.strategy_id = 7400;
  copyFixedText(g.user_id, "u1");
  copyFixedText(g.account_id, id.c_str());
  copyFixedText(g.contract, "rb2410");
  g.direction = 1;
  g.num = 1;
  g.multiplier = 10;
  g.mintick = 1;
  g.accumulate_quantity = 1;
  ASSERT_EQ(insertStrategy(programDatabase(), s), 0);
  // The lot already held is written into both the strategy row and the leg row, so that the two
  // agree before set-up adds to them.
  programDatabase().db.execDML("UPDATE future_strategy SET accumulate_quantity = 1 WHERE id = 7400");
  programDatabase().db.execDML("UPDATE future_strategy_leg SET accumulate_quantity = 1 WHERE id = 74001");
  // The restarted worker has no test clock, so the row's age must be counted from the real time.
  // This has to come before storeLegOrder.
  g_wall = std::time(nullptr);
  storeLegOrder(8401, 7400, 74001, "rb2410", 1, 4, 1, "1215000401", 600);
  // The broker lists 3 lots in all, 1 and 2. The row already counts 1, so 2 are claimed: the row
  // goes from 1 to 3 of its 4 lots and the position from 1 to 3.
  for (int lots : {1, 2}) listed.push_back(tradeOf("1215000401", "rb2410", 0, lots, 3500));
  scriptBroker();
  ASSERT_TRUE(worker->setup());
  worker->clearAll();  // the run loop gone, what set-up did can be read
  EXPECT_EQ(storedTraded(8401), 3);
  // Polled because the write of the strategy row may arrive a little later.
  EXPECT_TRUE(pollFor([&] { return storedPosition(7400) == 3; })) << "the strategy row holds the two lots";
  EXPECT_EQ(programDatabase().db.execScalar("SELECT accumulate_quantity FROM future_strategy_leg WHERE id = 74001"), 3);
  EXPECT_NE(operationLog().find("离线成交认领 rb2410 买开2手@3500.0000"), std::string::npos);

  restart();
  // The broker lists the same 3 lots again, and the row now counts 3, so nothing is left to claim
  // although one lot of the order is still open.
  ASSERT_TRUE(worker->setup());
  worker->clearAll();
  EXPECT_EQ(operationLog().find("离线成交认领"), std::string::npos) << "nothing claimed twice";
  EXPECT_EQ(storedTraded(8401), 3);
  EXPECT_EQ(storedPosition(7400), 3);
}

// Two empty or blank texts count as different, so this comparison can't pair an order without a
// reference with a trade without one. Blanks inside the text still count: "1 23" is not "123".
TEST(SameTrimmedText, BlanksAroundAreIgnoredEmptyNeverMatches) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"  123 ", "123", true}, {"123", "123", true},  {"", "", false},      {"   ", "   ", false},
      {"123", "1234", false},  {"1 23", "123", false}, {nullptr, "1", false}, {"1", nullptr, false},
  };
  for (const auto& k : cases)
    EXPECT_EQ(sameTrimmedText(k.a, k.b), k.same) << (k.a ? k.a : "null") << "|" << (k.b ? k.b : "null");
}
