// The auto-trades hosted in the worker: the start at set-up (switched off, written back once, sealed
// kinds, contracts missing from the table), the price history of the tick-driven kind, the hand-over
// of built series, the ticks the manager sees and the merge of ticks into bar series under the
// product's sessions.

#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../backend_test_dirs.h"
#include "backend/account_query_thread.h"
#include "../query_thread_fake_trader.h"
#include "support/poll_for.h"
#include "backend/worker/worker_login_reconciliation.h"
#include "core/china_time.h"
#include "shared/runtime/backend_flags.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_auto_trade_hosting.h"
#include "broker/account_contract_tables.h"
#include "broker/fix_string_object_pool_map.h"
#include "core/async_log_file.h"
#include "core/code_page.h"
#include "db/autotrade_data.h"
#include "db/database_open.h"
#include "db/program_database.h"
#include "shared/autotrade_model/auto_trade_bar_series.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick.h"

namespace {

using tillerbay::AutoTradeBarSeries;
using tillerbay::ZRAutoTrade;

// Records which of the two merge entry points a tick came through and lets a test decide whether
// the bar count grows. A merge keeps just its time, its close and whether session fields came with
// it.
struct FakeSeries : AutoTradeBarSeries {
  struct Merge {
    int64_t time;
    double price;
    bool session;
  };
  std::vector<Merge> merges;
  int32_t bars = 0;
  // With true, a merge adds a bar and appendTickToAutoTradeSeries answers true; with false the
  // tick is still recorded in merges but barCount stays put, and the append answers false.
  bool newBarEach = true;
  int32_t barCount() const override { return bars; }
  void mergeBar(int64_t t, double, double, double, double close, double) override {
    merges.push_back({t, close, false});
    if (newBarEach) ++bars;
  }
  void mergeBarWithSession(int64_t t, double, double, double, double close, double, bool, int, int, int) override {
    merges.push_back({t, close, true});
    if (newBarEach) ++bars;
  }
};

// Records what the worker hands its manager.
struct RecordingTools : tillerbay::ZRAutoTradeTools {
  // seriesFor and seriesGiven grow together, so entry i of one belongs to entry i of the other.
  std::vector<int64_t> registered, seriesFor, stepped;
  std::vector<bool> seriesGiven;
  std::vector<std::string> contractTicks;
  void registerAutoTrade(ZRAutoTrade& a) override { registered.push_back(a.id); }
  // The series arrives by value and is destroyed when the call returns. What stays is whether
  // there was one, since a failed build is announced with a null pointer.
  void initAutotradeSeries(ZRAutoTrade& a, std::unique_ptr<AutoTradeBarSeries> s) override {
    seriesFor.push_back(a.id);
    seriesGiven.push_back(s != nullptr);
  }
  void onAutoTradeContractTick(const char* c, int64_t, const QKTick&) override { contractTicks.emplace_back(c); }
  void onAutoTradeTick(ZRAutoTrade& a, int64_t) override { stepped.push_back(a.id); }
  int switchAutotradeStatus(const char*, const char*, const char*, int64_t, int, std::string&) override { return 0; }
  int updateAutotradeSwitch(const char*, const char*, int64_t, int, std::string&) override { return 0; }
  int updateAutotradeDebug(const char*, const char*, const char*, int64_t, int, std::string&) override { return 0; }
  std::string handleAutotradeDelete(const char*, const char*, const char*, int64_t) override { return "ok"; }
  std::string handleAutotradeOpenPosition(int64_t, int, const ContractTradeInfo*) override { return "ok"; }
  std::string handleAutotradeClosePosition(int64_t, int, const ContractTradeInfo*) override { return "ok"; }
  std::string applySpreadTierOptions(const unsigned char*) override { return "ok"; }
  std::unique_ptr<ZRAutoTrade> createSpreadTierAutoTrade(const tillerbay::SpreadTierSetup&) override { return nullptr; }
  void saveSpreadAutotrade(ZRAutoTrade&) override {}
};

// Gives a test a temporary directory, a contract table with two contracts, one account and an open
// database. A test stores its rows first, then calls startWorker, because the start reads the rows
// from the database.
struct AutoTradeHosting : ::testing::Test {
  AutoTradeHosting() {
    // The roots are set before anything else, so that logs land in the temporary directory where
    // accountLogText and the file checks look for them.
    setBackendRoots(dir.str());
    table = new FIX_STRING_OBJECT_POOL_MAP(8);
    // The two contracts differ in their night session: ah_rb trades until 23:00, while ah_if has
    // -1, meaning none. The session tests below rest on this difference.
    addContract("ah_rb", "SHFE", 2300);
    addContract("ah_if", "CFFEX", -1);
    storeAccountContractTable("PAPERCTP", table);
    account = std::make_unique<CTPAccount>();
    copyFixedText(account->id, "PAPERCTP");
    copyFixedText(account->user_id, "u1");
    account->exchange_type = 4;
    openBackendDatabase(programDatabase(), (dir.path() / "hosting.db").string(), "hosting");
  }
  // The worker holds a pointer to the program database, so it is cleared and destroyed before the
  // database closes. A test that has already reset its worker passes through the null check.
  ~AutoTradeHosting() override {
    if (worker) worker->clearAll();
    worker.reset();
    programDatabase().close();
  }
  // Closing times are written as hhmm numbers, so 1500 is 15:00. The day close is the same for
  // both contracts; the night close is the caller's.
  void addContract(const char* code, const char* exchange, int nightClose) {
    ContractTradeInfo* c = table->findOrAcquire(code);
    copyFixedText(c->contract, code);
    copyFixedText(c->exchange, exchange);
    c->kind = 2;
    c->minTick = 1;
    c->dayClose = 1500;
    c->nightClose = nightClose;
  }
  // Writes a row for the fixture's user and account, the same pair the tests pass to
  // loadAutotrade. A failed insert is reported here, not later as a missing auto-trade.
  int64_t store(int64_t id, int type, const char* contract, int enabled, int canOpen) {
    ZRAutoTrade a;
    a.id = id;
    a.autotradeType = type;
    copyFixedText(a.userId, "u1");
    copyFixedText(a.accountId, "PAPERCTP");
    copyFixedText(a.contract, contract);
    a.isEnabled = enabled;
    a.isCanOpen = canOpen;
    EXPECT_EQ(addAutotrade(programDatabase(), a), 0);
    return id;
  }
  // The manager and the session test are put in place before startAutoTrades, which already
  // registers with the manager. The session test answers false, so the start does not go on to
  // cancel orders; the cancel test builds its own worker instead.
  void startWorker() {
    worker = std::make_unique<CTPAccountWorker>(account.get(), &programDatabase());
    auto tools = std::make_unique<RecordingTools>();
    // The raw pointer is taken before ownership moves to the hosting. It is good for reading the
    // records only while the worker keeps that manager.
    manager = tools.get();
    worker->autoTrades().setManager(std::move(tools));
    worker->autoTrades().setSessionTestForTest([](int) { return false; });
    worker->startAutoTrades();
  }
  std::string accountLogText() {
    // The log is closed before the file is opened, so that the lines already written to it are in
    // the file when it is read.
    worker->accountLog()->close();
    std::ifstream in(dir.path() / "logs" / "account_PAPERCTP.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();  // the account log is UTF-8
  }
  // The structure is zeroed first, so prices and volumes a test does not name are 0 and not stray
  // values.
  QKTick tick(const char* code, double last, double bid, double ask) {
    QKTick t;
    std::memset(&t, 0, sizeof t);
    copyFixedText(t.instrumentId, code);
    t.lastPrice = last;
    t.bidPrice1 = bid;
    t.askPrice1 = ask;
    // This is 36000 seconds after the China midnight used by the session tests, so the tick is
    // received at 10:00.
    t.receiveTimeSec = 1'797'300'000;
    return t;
  }

  // Declared first and therefore destroyed last: the directory outlives the account and the
  // worker, whose files lie in it.
  TestDir dir;
  FIX_STRING_OBJECT_POOL_MAP* table = nullptr;
  std::unique_ptr<CTPAccount> account;
  std::unique_ptr<CTPAccountWorker> worker;
  RecordingTools* manager = nullptr;
};

// Four rows cover the cases: 11 is fully on, 12 already off, 13 of a sealed kind, and 14 may open
// on a contract the table lacks. The expected registration order puts ah_if's 13 ahead of ah_rb's
// 11 and 12, so it does not follow the ids.
TEST_F(AutoTradeHosting, StartSwitchesEverythingOffSealsOtherKindsAndRegistersKnownContracts) {
  store(11, 1, "ah_rb", 1, 1);
  store(12, 36, "ah_rb", 0, 0);
  store(13, 2, "ah_if", 0, 0);
  store(14, 1, "ah_gone", 0, 1);
  startWorker();
  // Row 14 had just isCanOpen set and its contract is unknown, yet it is written back too:
  // switching off depends neither on isEnabled nor on the contract being found.
  for (int64_t id : {11, 14}) {
    auto row = loadAutotrade(programDatabase(), "u1", "PAPERCTP", id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->isEnabled, 0) << id;
    EXPECT_EQ(row->isCanOpen, 0) << id;
  }
  // The instance in memory has to agree with the database row; otherwise it would go on trading
  // after a restart that the database records as off.
  ZRAutoTrade* first = worker->autoTrades().find(11);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->isEnabled, 0);
  EXPECT_EQ(first->worker, worker.get());
  // The sealed kind is registered all the same; the contract missing from the table is not.
  EXPECT_EQ(manager->registered, (std::vector<int64_t>{13, 11, 12}));
  const std::string log = accountLogText();
  EXPECT_NE(log.find("ah_rb 自动交易[11] 重启全关"), std::string::npos) << log;
  EXPECT_EQ(log.find("自动交易[12] 重启全关"), std::string::npos) << "one already off is left alone";
  EXPECT_NE(log.find("ah_if 自动交易[13] 类型["), std::string::npos);
  EXPECT_NE(log.find("已封存, 未启动."), std::string::npos);
  EXPECT_NE(log.find("load autotrade fail:  PAPERCTP  ah_gone."), std::string::npos);
  // The count of 3 matches the registered instances 11, 12 and 13; the one whose contract is
  // missing gets no build.
  EXPECT_NE(log.find("submit autotrade dataserial build 3 (async)."), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "logs" / "autotrade" / "11.log"));
  // Each instance's start is said in its own log as a trader reads it, with no row of marks before it.
  worker->closeAutoTradeLog(11);
  std::ifstream own(dir.path() / "logs" / "autotrade" / "11.log");
  std::stringstream ownText;
  ownText << own.rdbuf();
  const std::string started = ownText.str();
  EXPECT_NE(started.find("ah_rb 自动交易[11] 启动"), std::string::npos) << started;
  EXPECT_EQ(started.find("autrade ["), std::string::npos) << started;
  EXPECT_EQ(started.find("####"), std::string::npos) << started;
}

// Kind 36 on ah_rb makes the hosting keep a price history, while 22 is there to be stepped. The
// start clears the switches, so 22 is enabled in memory afterwards; enabling it in its row would
// have no effect.
TEST_F(AutoTradeHosting, TicksFeedThePriceHistoryAndStepOnlyEnabledTickRunners) {
  store(21, 36, "ah_rb", 0, 0);
  store(22, 1, "ah_rb", 0, 0);
  startWorker();
  worker->autoTrades().find(22)->isEnabled = 1;
  worker->autoTrades().find(22)->processType = 1;
  // A last price of 0 falls back to the middle of bid and ask, (10 + 12) / 2 = 11. With all prices
  // 0, or a last price that is not a number, nothing is added and count stays 1, even though the
  // third tick has a usable bid and ask. The fourth tick stores 3501 and count becomes 2.
  struct Case {
    double last, bid, ask;
    uint64_t count;
    double stored;
  } cases[] = {{0, 10, 12, 1, 11}, {0, 0, 0, 1, 11}, {std::nan(""), 1, 2, 1, 11}, {3501, 3500, 3502, 2, 3501}};
  for (const Case& c : cases) {
    worker->onTick(tick("ah_rb", c.last, c.bid, c.ask), 0);
    const AutoTradeTickPrices* p = worker->autoTrades().tickPrices("ah_rb");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, c.count);
    // The history is a ring: count keeps growing and the newest price sits at (count - 1) modulo
    // the capacity, slot 0 after the first price and slot 1 after the second. The first case
    // already stores a price, so the unsigned subtraction never starts from 0.
    EXPECT_EQ(p->prices[(p->count - 1) % AutoTradeTickPrices::kCapacity], c.stored);
  }
  // Ticks without a usable price still reach the manager and still step the auto-trade; just the
  // history passes them over.
  EXPECT_EQ(manager->contractTicks.size(), 4u);
  EXPECT_EQ(manager->stepped, (std::vector<int64_t>(4, 22))) << "the disabled one is never stepped";
  worker->onTick(tick("ah_if", 1, 1, 1), 0);
  EXPECT_EQ(manager->contractTicks.size(), 4u) << "no auto-trade on that contract";
}

TEST_F(AutoTradeHosting, ThePeriodicWorkStepsClockDrivenAutoTradesAndSavesTheUnarchivedOnceAMinute) {
  store(31, 1, "ah_rb", 0, 0);
  store(32, 1, "ah_rb", 0, 0);
  store(33, 1, "ah_if", 0, 0);
  startWorker();
  ZRAutoTrade* byClock = worker->autoTrades().find(31);
  ZRAutoTrade* byTick = worker->autoTrades().find(32);
  ZRAutoTrade* archived = worker->autoTrades().find(33);
  // Both are enabled so that processType alone decides: 0 is stepped by the periodic work, 1 waits
  // for ticks and must not appear in the stepped list.
  byClock->isEnabled = byTick->isEnabled = 1;
  byClock->processType = 0;
  byTick->processType = 1;
  archived->isArchived = 1;
  byClock->totalFinalGainLoss = 120.5;
  archived->totalFinalGainLoss = 9;
  // The clock stands still, so the three calls below fall into one minute. Their differing
  // arguments do not open a new one.
  worker->setClockForTest([] { return int64_t{1'797'300'000}; });
  // Reads the row back from the database, because the value in memory would look right even if
  // nothing had been saved. The row must exist, as the result is dereferenced unchecked.
  const auto saved = [](int64_t id) { return loadAutotrade(programDatabase(), "u1", "PAPERCTP", id)->totalFinalGainLoss; };

  worker->runPeriodicWork(0);
  worker->runPeriodicWork(10);
  EXPECT_EQ(manager->stepped, (std::vector<int64_t>{31, 31})) << "only the enabled clock-driven one, on every call";
  EXPECT_EQ(saved(31), 120.5);
  EXPECT_EQ(saved(33), 0) << "an archived auto-trade is not saved";
  // Changed after the first save of this minute; the row still holding 120.5 shows that the third
  // call wrote nothing.
  byClock->totalFinalGainLoss = 200;
  worker->runPeriodicWork(20);
  EXPECT_EQ(saved(31), 120.5) << "the same minute: saved once";
}

TEST_F(AutoTradeHosting, BuiltSeriesReachTheirAutoTradeUnlessTheContractIsGone) {
  store(31, 1, "ah_rb", 0, 0);
  startWorker();
  // The series is handed over as a raw pointer and the worker owns it from here. The flag tells
  // whether the build succeeded: with false the manager is still called, but with a null series.
  worker->onAutotradeBuilt(31, new FakeSeries, true);
  worker->onAutotradeBuilt(31, new FakeSeries, false);
  worker->onAutotradeBuilt(99, new FakeSeries, true);  // no such auto-trade: freed
  EXPECT_EQ(manager->seriesFor, (std::vector<int64_t>{31, 31}));
  EXPECT_EQ(manager->seriesGiven, (std::vector<bool>{true, false}));
  // The contract leaves the table: the switch is cleared and the series freed.
  ZRAutoTrade* a = worker->autoTrades().find(31);
  // Switched on by hand, since the start left it at 0 and the clearing could not be seen
  // otherwise. The table has no ah_delisted, so the lookup at hand-over fails.
  a->isEnabled = 1;
  copyFixedText(a->contract, "ah_delisted");
  worker->onAutotradeBuilt(31, new FakeSeries, true);
  EXPECT_EQ(a->isEnabled, 0);
  EXPECT_EQ(manager->seriesFor.size(), 2u);
}

TEST_F(AutoTradeHosting, TicksOutsideTheSessionAreDroppedAndReportedOncePerMinute) {
  // No auto-trade is stored: the append needs just the contract table and the series it is given.
  // The fixture's session test, which answers false, has no part here, as the 10:00 tick is
  // accepted.
  startWorker();
  FakeSeries series;
  constexpr int64_t kMidnight = 1'797'292'800 - 8 * 3600;  // 2026-12-15 00:00 China time
  const int64_t at1000 = kMidnight + 10 * 3600, at0300 = kMidnight + 3 * 3600;
  EXPECT_TRUE(worker->appendTickToAutoTradeSeries("ah_rb", &series, at1000, 3500, 1));
  EXPECT_FALSE(worker->appendTickToAutoTradeSeries("ah_if", &series, at0300, 3500, 1)) << "no night session";
  // 03:00:20 shares the minute of the tick before it and is dropped without a further report;
  // 03:01:00 starts a new minute and is reported again, which gives the two reports counted below.
  EXPECT_FALSE(worker->appendTickToAutoTradeSeries("ah_if", &series, at0300 + 20, 3500, 1));
  EXPECT_FALSE(worker->appendTickToAutoTradeSeries("ah_if", &series, at0300 + 60, 3500, 1));
  // Without a table entry no session is known, so the tick is taken at any hour, but through
  // mergeBar, the merge without session fields. That is why merges[1].session is false.
  EXPECT_TRUE(worker->appendTickToAutoTradeSeries("ah_unknown", &series, at0300, 3500, 1)) << "not in the table";
  series.newBarEach = false;
  // False here does not mean dropped. The tick is merged into the current bar and is the third
  // entry in merges; the answer says that no new bar began.
  EXPECT_FALSE(worker->appendTickToAutoTradeSeries("ah_rb", &series, at1000 + 1, 3501, 1));
  EXPECT_FALSE(worker->appendTickToAutoTradeSeries("ah_rb", nullptr, at1000, 3500, 1));
  ASSERT_EQ(series.merges.size(), 3u);
  EXPECT_TRUE(series.merges[0].session);
  EXPECT_FALSE(series.merges[1].session);
  const std::string log = accountLogText();
  std::size_t reports = 0;
  for (std::size_t at = log.find("[K线] ah_if tick 落在非交易时段被丢弃(交易所墙钟 03:0"); at != std::string::npos;
       at = log.find("[K线] ah_if", at + 1))
    ++reports;
  EXPECT_EQ(reports, 2u) << log;
}

// The session test is made once per minute of the exchange's wall clock and product rule: a tick of
// the same minute under another rule (CFFEX's later open here), or of the next minute, is tested again.
TEST_F(AutoTradeHosting, TheSessionTestOfAMinuteServesOnlyTicksOfThatMinuteAndRule) {
  startWorker();
  constexpr int64_t kMidnight = 1'797'292'800 - 8 * 3600;  // 2026-12-15 00:00 China time
  // Turns an hhmm number into seconds of the day: 924 with second 59 is 9 * 3600 + 24 * 60 + 59 =
  // 33899 after midnight.
  auto clock = [&](int hhmm, int second) { return kMidnight + hhmm / 100 * 3600 + hhmm % 100 * 60 + second; };
  // The order matters. Within 09:00 the contracts alternate, so an answer kept for the minute
  // alone would let ah_if in or shut ah_rb out. The other rows sit on the edges: ah_rb opens at
  // 08:58:00 and ah_if at 09:25:00, and a closing minute counts to its last second, so 15:00:59
  // merges and 15:01:00 does not.
  const struct {
    const char* contract;
    int hhmm, second;
    bool merged;
  } ticks[] = {
      {"ah_rb", 900, 10, true},   {"ah_if", 900, 20, false}, {"ah_rb", 900, 30, true},  {"ah_rb", 857, 59, false},
      {"ah_rb", 858, 0, true},    {"ah_if", 924, 59, false}, {"ah_if", 925, 0, true},   {"ah_rb", 1500, 59, true},
      {"ah_rb", 1501, 0, false},  {"ah_if", 1501, 1, false}, {"ah_rb", 2300, 30, true}, {"ah_if", 2300, 40, false},
      {"ah_rb", 2301, 0, false},
  };
  for (const auto& t : ticks) {
    // A fresh series for each tick, so its size of 1 or 0 speaks for this tick alone.
    FakeSeries series;
    worker->appendTickToAutoTradeSeries(t.contract, &series, clock(t.hhmm, t.second), 3500, 1);
    EXPECT_EQ(series.merges.size(), t.merged ? 1u : 0u) << t.contract << " " << t.hhmm << ":" << t.second;
  }
}

// The hosting keeps one entry per contract: a tick of a contract with neither auto-trades nor cached
// prices reaches nobody, an auto-trade listed between two ticks takes the next one, the kept tick stays
// where the auto-trades read it, and clearing the lists drops the cached prices until kept again.
TEST_F(AutoTradeHosting, EachContractsTickFindsItsListKeptTickAndPricesAsTheyChange) {
  store(41, 1, "ah_rb", 0, 0);
  startWorker();
  ZRAutoTrade* first = worker->autoTrades().find(41);
  first->isEnabled = 1;
  first->processType = 1;
  worker->onTick(tick("ah_if", 1, 1, 1), 0);
  EXPECT_TRUE(manager->contractTicks.empty()) << "no list and no prices on that contract";
  worker->onTick(tick("ah_rb", 3500, 3499, 3501), 0);
  EXPECT_EQ(manager->stepped, std::vector<int64_t>{41});

  // Listed directly, without a database row or a new start, to show that a running worker picks up
  // an addition at the next tick. processType is left at its default, and the tick steps it.
  auto listed = std::make_unique<ZRAutoTrade>();
  listed->id = 42;
  listed->isEnabled = 1;
  copyFixedText(listed->contract, "ah_if");
  worker->autoTrades().registerForContract("ah_if", std::move(listed));
  worker->onTick(tick("ah_if", 2, 2, 2), 0);
  EXPECT_EQ(manager->contractTicks, (std::vector<std::string>{"ah_rb", "ah_if"}));
  EXPECT_EQ(manager->stepped, (std::vector<int64_t>{41, 42}));
  EXPECT_EQ(worker->autoTrades().tickPrices("ah_if"), nullptr) << "no tick-driven kind there";

  // The history starts empty at this call: the two earlier ah_if ticks are not in it, so count is
  // 1 after the next one.
  worker->autoTrades().keepTickPrices("ah_if");
  worker->onTick(tick("ah_if", 3, 3, 3), 0);
  ASSERT_NE(worker->autoTrades().tickPrices("ah_if"), nullptr);
  EXPECT_EQ(worker->autoTrades().tickPrices("ah_if")->count, 1u);
  // Releasing the last auto-trade leaves the contract's entry in place. The manager has now seen
  // ah_rb, ah_if, ah_if and ah_rb, while 42 alone was stepped by the later ticks.
  worker->autoTrades().release("ah_rb", 41);
  worker->onTick(tick("ah_rb", 3501, 3500, 3502), 0);
  EXPECT_EQ(manager->contractTicks.size(), 4u) << "an empty list still takes its contract's ticks";
  EXPECT_EQ(manager->stepped, (std::vector<int64_t>{41, 42, 42})) << "the released one is no longer stepped";

  // Clears lists and prices but not the manager, whose records are still read below.
  worker->clearAutoTrades();
  EXPECT_EQ(worker->autoTrades().tickPrices("ah_if"), nullptr);
  worker->onTick(tick("ah_if", 4, 4, 4), 0);
  EXPECT_EQ(manager->contractTicks.size(), 4u) << "no lists after the clear";
}

// Answers the per-contract order query with the listed orders and records the cancels it gets.
struct OrdersTrader : QueryFakeTrader {
  std::vector<QKOrderData> orders;
  // Cancels may arrive on another thread while the test polls, so cancelled is touched under this
  // lock. It is not recursive: cancels() must not be called while holding it.
  std::mutex cancelMutex;
  std::vector<std::string> cancelled;
  // Answers a query at once from inside the call. Positions come back empty, and methods other
  // than positions and orders get no answer here.
  OrdersTrader() {
    reply = [this](const std::string& method, const std::string& argument, int id) {
      if (method == "positions") onQueryPosition(nullptr, id, true);
      if (method != "orders") return;
      // Matching rows are gathered first because the last one must carry the closing flag; with
      // three matches it is set at i = 2. An empty argument matches nothing.
      std::vector<const QKOrderData*> rows;
      for (const QKOrderData& o : orders)
        if (!argument.empty() && argument == o.InstrumentID) rows.push_back(&o);
      // A query without matches still needs a closing answer, a null row with the last flag set,
      // or the asker would go on waiting.
      if (rows.empty()) onQueryOrder(nullptr, id, true);
      for (std::size_t i = 0; i < rows.size(); ++i) onQueryOrder(rows[i], id, i + 1 == rows.size());
    };
  }
  int CancelOrder(const char* sysId, const char*, const char*) override {
    std::lock_guard<std::mutex> lock(cancelMutex);
    cancelled.emplace_back(sysId);
    return 0;
  }
  std::size_t cancels() {
    std::lock_guard<std::mutex> lock(cancelMutex);
    return cancelled.size();
  }
};

// The status is the caller's choice, so finished orders are made here as well. Zeroing first
// leaves the remaining fields empty.
QKOrderData workingOrder(const char* ref, const char* sysId, const char* contract, int status) {
  QKOrderData o;
  std::memset(&o, 0, sizeof o);
  copyFixedText(o.OrderRef, ref);
  copyFixedText(o.OrderSysID, sysId);
  copyFixedText(o.InstrumentID, contract);
  copyFixedText(o.ExchangeID, "SHFE");
  o.status = status;
  return o;
}

TEST_F(AutoTradeHosting, InsideTheSessionOnlyTheProgramsOwnWorkingOrdersOnTheirContractsAreCancelled) {
  store(41, 1, "ah_rb", 0, 0);
  ZoneTime z{};
  breakDownAtZone(nowSeconds(), 28800, &z);
  char own[16], ownDone[16];
  // The program knows its own orders by a reference that begins with the China date: month 3, day
  // 5 gives 305000007. Hence the date is taken at 28800 seconds, eight hours, east of UTC.
  std::snprintf(own, sizeof own, "%d%02d000007", z.month, z.day);
  std::snprintf(ownDone, sizeof ownDone, "%d%02d000008", z.month, z.day);
  for (bool inSession : {false, true}) {
    auto* trader = new OrdersTrader();
    // Each order that must survive fails one condition: S-FOREIGN is still working but has a
    // foreign reference, S-DONE has an own reference but is fully traded. S-OWN meets both.
    trader->orders = {workingOrder(own, "S-OWN", "ah_rb", order_status::Accepted),
                      workingOrder("FOREIGN9", "S-FOREIGN", "ah_rb", order_status::PartTraded),
                      workingOrder(ownDone, "S-DONE", "ah_rb", order_status::AllTraded)};
    worker = std::make_unique<CTPAccountWorker>(account.get(), &programDatabase());
    worker->autoTrades().setManager(std::make_unique<RecordingTools>());
    // Without the pause between cancels the test does not have to wait for them.
    worker->autoTrades().setCancelPauseMsForTest(0);
    // The plus turns the lambdas into plain function pointers, giving both branches of the
    // conditional one type.
    worker->autoTrades().setSessionTestForTest(inSession ? +[](int) { return true; } : +[](int) { return false; });
    worker->attachTrader(trader);
    ASSERT_TRUE(worker->setupWithoutBrokerForTest());
    if (inSession) {
      EXPECT_EQ(worker->gate().cancelsQueued, 1u) << "queued by the start, before the run loop";
      // The cancel is queued during set-up but sent later, so the test waits for it before taking
      // the lock. The lock ends with this block, ahead of clearAll.
      ASSERT_TRUE(pollFor([&] { return trader->cancels() >= 1; }));
      std::lock_guard<std::mutex> lock(trader->cancelMutex);
      EXPECT_EQ(trader->cancelled, (std::vector<std::string>{"S-OWN"})) << "another terminal's order is left alone";
    } else {
      // Outside the session the start must not even ask for the contract's orders; a second query
      // would mean that the cancel pass had run.
      EXPECT_TRUE(trader->sentOf("orders").size() == 1u) << "only the login reconciliation's query";
      EXPECT_EQ(worker->gate().cancelCount(), 0u);
    }
    worker->clearAll();
    worker.reset();
  }
}

// A kind that trades a second contract beside the one it is listed under.
struct TwoContractAutoTrade : ZRAutoTrade {
  // Appends to the list and leaves what is already there; ah_leg_b is in no table and can reach
  // the subscriptions by this way alone.
  void addFurtherContracts(std::vector<std::string>& contracts) const override { contracts.push_back("ah_leg_b"); }
};

TEST_F(AutoTradeHosting, SubscriptionsTakeTheAutoTradesContractsAndOnAStockOptionAccountItsUnderlyings) {
  // One code carries an exchange suffix: 159915.sz is expected among the subscriptions as 159915.
  programDatabase().db.execDML(
      "INSERT INTO stock_option_underlying VALUES ('510050', '50ETF', 'SSE', '上交所', 10000, 0.001, 0);"
      "INSERT INTO stock_option_underlying VALUES ('159915.sz', '创业板ETF', 'SZSE', '深交所', 10000, 0.001, 0);");
  store(51, 1, "ah_rb", 0, 0);
  for (int kind : {4, 3}) {
    // Set before the worker is built, so that a whole worker life runs under one account kind; 3
    // is the stock-option account.
    account->exchange_type = kind;
    startWorker();
    auto second = std::make_unique<TwoContractAutoTrade>();
    second->id = 52;
    // Filled in by hand because this one does not come from the database. Subscriptions are
    // filtered by account, so without it 52 would be left out just as 53 is.
    copyFixedText(second->accountId, "PAPERCTP");
    copyFixedText(second->contract, "ah_if");
    worker->autoTrades().registerForContract("ah_if", std::move(second));
    auto foreign = std::make_unique<ZRAutoTrade>();
    foreign->id = 53;
    copyFixedText(foreign->accountId, "ANOTHER");
    worker->autoTrades().registerForContract("ah_other", std::move(foreign));

    // The underlyings are read before the codes are gathered, so that subscribeContractsInUse can
    // include them.
    EXPECT_EQ(worker->readStockOptionUnderlyings(), kind == 3 ? 2 : 0) << "only a stock-option account reads them";
    const std::vector<std::string> codes = worker->subscribeContractsInUse();
    // The set drops repeats, so equal sizes prove that the returned list had none.
    const std::set<std::string> got(codes.begin(), codes.end());
    EXPECT_EQ(got.size(), codes.size()) << "each code once";
    std::set<std::string> want{"ah_if", "ah_leg_b", "ah_rb"};
    if (kind == 3) want.insert({"159915", "510050"});
    EXPECT_EQ(got, want) << "kind " << kind << ": not the auto-trade of another account";
    worker->clearAll();
    EXPECT_TRUE(worker->stockOptionUnderlyings().empty()) << "released with the worker";
    worker.reset();
  }
}

}  // namespace
