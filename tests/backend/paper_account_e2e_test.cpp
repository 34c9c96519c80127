// The back end's main road on the simulated CTP, end to end: boot in a private working root with the
// paper CTP enabled, start the PAPERCTP account through the lifecycle command as the transport hands
// it, see the login reach the worker (connection events 100/101, account state 110, the trader
// adapter attached), replay the sample tick file at full speed, then through the attached adapter
// insert an order that fills against the replayed book and one that rests, cancel the resting one,
// read the order and trade reports as the program's records, query the position and the funds, stop
// the account and shut the back end down with no thread left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backend/account_lifecycle.h"
#include "backend/account_login.h"
#include "backend/account_worker_services.h"
#include "backend/backend_bootstrap.h"
#include "backend/backend_config.h"
#include "shared/records/ctp_account.h"
#include "backend/transport_hooks.h"
#include "backend_boot_support.h"
#include "backend_test_dirs.h"
#include "broker/md_anchor_policy.h"
#include "broker/md_links.h"
#include "broker/qk_trader_api.h"
#include "broker/trader_session.h"
#include "core/trace_print.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_sqlite_handler.h"
#include "paperctp/qk_paper_md_api.h"
#include "support/paper_backend_root.h"

#ifndef KS_SOURCE_DIR
#error "KS_SOURCE_DIR names the source tree (tests/backend/CMakeLists.txt defines it)"
#endif

namespace {

using namespace std::chrono_literals;

// What reaches the test from the back end's threads: stream events, the adapter's reports and answers.
struct Observed {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> eventCodes;  // PAPERCTP's events in order
  std::vector<QKOrderData> orders;
  std::vector<QKTradeData> trades;
  std::vector<QKPositionData> positions;
  bool positionsDone = false;
  std::vector<QKAccountData> funds;

  template <class Pred>
  bool waitFor(Pred pred, std::chrono::milliseconds bound = 30s) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, bound, pred);
  }
  template <class F>
  void update(F f) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      f();
    }
    changed.notify_all();
  }
};

Observed* g_observed = nullptr;

// The least a worker layer provides: it owns the attached trader adapter, installs its report
// callbacks and releases it at teardown.
class PaperWorker final : public ManagedAccountWorker {
 public:
  static inline std::atomic<int> alive{0};
  static inline std::atomic<QKTraderApi*> attached{nullptr};
  explicit PaperWorker(uint8_t kind) : ManagedAccountWorker(kind) { ++alive; }
  ~PaperWorker() override {
    stopRunLoop();
    --alive;
  }
  void attachTrader(QKTraderApi* t) override {
    trader_ = t;
    Observed* o = g_observed;
    t->onOrder = [o](const QKOrderData& r) { o->update([&] { o->orders.push_back(r); }); };
    t->onTrade = [o](const QKTradeData& r) { o->update([&] { o->trades.push_back(r); }); };
    t->onQueryPosition = [o](const QKPositionData* r, int, bool last) {
      o->update([&] {
        if (r) o->positions.push_back(*r);
        if (last) o->positionsDone = true;
      });
    };
    t->onQueryTradingAccount = [o](const QKAccountData& r, int) { o->update([&] { o->funds.push_back(r); }); };
    attached.store(t);
  }
  bool setup() override {
    startRunLoop();
    return true;
  }
  void clearAll() override {
    attached.store(nullptr);
    if (trader_) {
      trader_->Release();
      delete trader_;
      trader_ = nullptr;
    }
    stopRunLoop();
  }
  bool pushCodedEvent(int32_t, const void*) override { return true; }

 private:
  QKTraderApi* trader_ = nullptr;
};

QKResponse lifecycle(uint16_t code) { return paper_backend::paperLifecycle(code, 7); }

// However a test leaves, the back end it booted goes down with its account stopped: a failed step
// leaves no worker registered and no replay writing to the paper store for the tests after it.
struct BackEndDownAtExit {
  BackEndDownAtExit() = default;
  BackEndDownAtExit(const BackEndDownAtExit&) = delete;
  BackEndDownAtExit& operator=(const BackEndDownAtExit&) = delete;
  ~BackEndDownAtExit() {
    if (!backendBooted()) return;
    lifecycle(121);
    backendShutdown();
  }
};

QKOrderRequest limitBuy(double price) {
  QKOrderRequest r;
  std::memset(&r, 0, sizeof r);
  std::snprintf(r.instrumentId, sizeof r.instrumentId, "rb2410");
  std::snprintf(r.exchangeId, sizeof r.exchangeId, "SHFE");
  r.direction = 0;
  r.offsetFlag = 0;
  r.orderKind = 0;
  r.price = price;
  r.volume = 1;
  return r;
}

template <class Pred>
bool pollFor(Pred pred, std::chrono::milliseconds bound = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(PaperAccountEndToEnd, LogsInReplaysTradesQueriesAndShutsDownCleanly) {
  TestDir root;
  paper_backend::layOutRoot(root.path(), "e2e");
  WorkingDirectory cwd(root.path());
  // The simulated CTP's process-wide tables and store start afresh in this root: no real contract
  // table will come, the CSV snapshot serves at once.
  paper_backend::useFastSettings("paper-e2e-passphrase");

  Observed observed;
  g_observed = &observed;
  const BackEndDownAtExit down;
  const int threadsBefore = processThreadCount();

  bootstrap((root.path() / "db" / "tamsilk.db").string());
  ASSERT_TRUE(backendBooted());
  ASSERT_TRUE(isPaperCtpEnabled());

  // What the worker layer installs: the worker factory and the replay start after a kind-4 login.
  AccountWorkerServices services = paper_backend::replayStartServices();
  services.createWorker = [](CTPAccount& a, ProgramDatabase*) -> ManagedAccountWorker* {
    return new PaperWorker(static_cast<uint8_t>(a.exchange_type));
  };
  installAccountWorkerServices(services);
  installStreamPublisher([&observed](const StreamEvent& ev) {
    if (ev.type != 4 || std::strcmp(ev.key, kPaperAccountId) != 0) return;
    if (ev.code != 100 && ev.code != 101 && ev.code != 102 && ev.code != 110) return;
    observed.update([&] { observed.eventCodes.push_back(ev.code); });
  });

  // Start through the lifecycle slot; the login runs on its own thread.
  EXPECT_EQ(lifecycle(120).result, 0);
  ASSERT_TRUE(observed.waitFor([&] {
    return !observed.eventCodes.empty() && (observed.eventCodes.back() == 110 || observed.eventCodes.back() == 102);
  })) << "the login neither finished nor failed in time";
  {
    std::lock_guard<std::mutex> lock(observed.mutex);
    ASSERT_EQ(observed.eventCodes.back(), 110);
    EXPECT_EQ(observed.eventCodes.front(), 100);
    const auto connected = std::find(observed.eventCodes.begin(), observed.eventCodes.end(), 101);
    ASSERT_NE(connected, observed.eventCodes.end());
    EXPECT_EQ(connected + 2, observed.eventCodes.end()) << "101 then 110 close the login";
    EXPECT_EQ(std::count(observed.eventCodes.begin(), observed.eventCodes.end(), 102), 0);
  }
  EXPECT_TRUE(pollFor([] { return getAccountRunState(kPaperAccountId) == 2; }));
  QKTraderApi* trader = PaperWorker::attached.load();
  ASSERT_NE(trader, nullptr) << "the worker received the paper trader adapter";

  // The login starts the replay; at full speed the whole file plays, leaving its last book.
  const std::shared_ptr<QKMdApi> link = marketDataLink(4);
  auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(link.get());
  ASSERT_NE(replay, nullptr) << "kind 4 has the replay link";
  ASSERT_TRUE(pollFor([&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; }))
      << "replay state " << replay->state.load() << " lines " << replay->linesPlayed.load();
  EXPECT_EQ(replay->linesPlayed.load(), 3000);
  EXPECT_EQ(replay->badLines(), 0u);
  joinFinishedLoginThreadsForTest();

  // The last rb2410 book: ask 3474, bid 3472, last 3473. A buy at 3480 crosses it; a buy at 3400 is
  // below every ask of the file and rests.
  ASSERT_EQ(trader->InsertOrder(limitBuy(3480)), 0);
  ASSERT_TRUE(observed.waitFor([&] { return !observed.trades.empty(); })) << "the crossing order traded";
  ASSERT_EQ(trader->InsertOrder(limitBuy(3400)), 0);
  auto restingAccepted = [&] {
    for (const auto& o : observed.orders)
      if (o.LimitPrice == 3400 && o.status == order_status::Accepted && o.OrderSysID[0]) return true;
    return false;
  };
  ASSERT_TRUE(observed.waitFor(restingAccepted));
  QKOrderData resting{};
  QKOrderData filled{};
  {
    std::lock_guard<std::mutex> lock(observed.mutex);
    for (const auto& o : observed.orders) {
      if (o.LimitPrice == 3400 && o.OrderSysID[0]) resting = o;
      if (o.LimitPrice == 3480 && o.status == order_status::AllTraded) filled = o;
    }
    ASSERT_EQ(observed.trades.size(), 1u);
    const QKTradeData& t = observed.trades[0];
    EXPECT_STREQ(t.InstrumentID, "rb2410");
    EXPECT_STREQ(t.ExchangeID, "SHFE");
    EXPECT_EQ(t.direction, 0);
    EXPECT_EQ(t.offsetFlag, 0);
    EXPECT_EQ(t.Volume, 1);
    EXPECT_DOUBLE_EQ(t.Price, 3474) << "a crossing buy trades at the book's ask";
    EXPECT_STREQ(t.OrderSysID, filled.OrderSysID) << "the trade belongs to the filled order";
  }
  EXPECT_EQ(filled.VolumeTraded, 1);
  EXPECT_STREQ(filled.InstrumentID, "rb2410");
  EXPECT_TRUE(trader->isOwnSession(filled.FrontID, filled.SessionID));
  EXPECT_EQ(resting.VolumeTraded, 0);
  EXPECT_EQ(resting.VolumeTotal, 1);

  ASSERT_EQ(trader->CancelOrder(resting.OrderSysID, "rb2410", "SHFE"), 0);
  ASSERT_TRUE(observed.waitFor([&] {
    for (const auto& o : observed.orders)
      if (std::strcmp(o.OrderSysID, resting.OrderSysID) == 0 && o.status == order_status::Cancelled) return true;
    return false;
  })) << "the resting order is reported cancelled";

  // The new position and the funds behind it.
  ASSERT_EQ(trader->QueryPositions("", -1), 0);
  ASSERT_TRUE(observed.waitFor([&] { return observed.positionsDone; }));
  ASSERT_EQ(trader->QueryTradingAccount(-1), 0);
  ASSERT_TRUE(observed.waitFor([&] { return !observed.funds.empty(); }));
  {
    std::lock_guard<std::mutex> lock(observed.mutex);
    int longLots = 0;
    for (const auto& p : observed.positions) {
      EXPECT_STREQ(p.InstrumentID, "rb2410");
      if (p.direction != 0) continue;
      longLots += p.position;
      EXPECT_EQ(p.TodayPosition, p.position);
      EXPECT_DOUBLE_EQ(p.UseMargin, 3474);
    }
    EXPECT_EQ(longLots, 1);
    const QKAccountData& f = observed.funds.back();
    // One lot at the trade price: 3474 x multiplier 10 x margin ratio 0.1 of the instrument list.
    EXPECT_DOUBLE_EQ(f.CurrMargin, 3474);
    EXPECT_NEAR(f.FrozenMargin, 0, 1e-6) << "the cancel released the resting order's margin";
    EXPECT_GT(f.Commission, 0) << "the trade was charged";
    EXPECT_NEAR(f.Balance, 1000000 + f.CloseProfit + f.PositionProfit - f.Commission, 1e-6);
    EXPECT_NEAR(f.Available, f.Balance - f.CurrMargin - f.FrozenMargin - f.FrozenCommission - f.FrozenCash, 1e-6);
  }

  // Stop the account, then take the back end down: nothing of either is left running.
  EXPECT_EQ(lifecycle(121).result, 0);
  EXPECT_EQ(getAccountRunState(kPaperAccountId), 0);
  EXPECT_EQ(PaperWorker::alive.load(), 0);
  EXPECT_EQ(PaperWorker::attached.load(), nullptr);
  backendShutdown();
  EXPECT_FALSE(backendBooted());
  EXPECT_FALSE(hasMarketDataLink(4));
  const int threadsAfter = processThreadCount();
  if (threadsBefore > 0) {
    EXPECT_LE(threadsAfter, threadsBefore) << "a thread outlived the shut-down";
  }
  // The trader's log holds what a trader reads: the routine diagnostics of the run are not in it.
  const std::string traderLog = root.read("logs/multileg.log");
  EXPECT_FALSE(traderLog.empty());
  for (const char* routine : {"[SHUTSTAGE]", "[MD-SUB]", "[MD-UNSUB]", "[MD-GATE]", "[INIT-BROADCAST]", "[TL-LOAD]",
                              "[COMMISSION]", "[POS-RECONCILE]"})
    EXPECT_EQ(traderLog.find(routine), std::string::npos) << routine << "\n" << traderLog;

  installStreamPublisher(nullptr);
  installAccountWorkerServices({});
  resetAccountLifecycleForTest();
  resetMdPolicyForTest();
  resetBackendConfigForTest();
  g_observed = nullptr;
}

// A line of the built-in tick layout for rb2410 at a time and price (also its pre-settlement price).
std::string rbLine(const char* time, double last, int volume, int date = 20240610) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "0,rb2410,0,%d,%s,0,%.1f,%d,0,0,0,-1,0,%.1f,0,0,0,0,5,0,0,0,0,%.1f,0,0,0,0,5,0,0,0,0,0,0,0,0,0,0,"
                "%.1f",
                date, time, last, volume, last + 1, last - 1, last);
  return buf;
}

// Starts PAPERCTP through the lifecycle command, waits for the login and the replay of the configured
// file, and returns the worker's trader adapter.
QKTraderApi* startPaperAccount(Observed& observed) {
  observed.update([&] { observed.eventCodes.clear(); });
  EXPECT_EQ(lifecycle(120).result, 0);
  EXPECT_TRUE(observed.waitFor([&] { return !observed.eventCodes.empty() && observed.eventCodes.back() == 110; }));
  EXPECT_TRUE(pollFor([] { return PaperWorker::attached.load() != nullptr; }));
  const std::shared_ptr<QKMdApi> link = marketDataLink(4);
  auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(link.get());
  EXPECT_NE(replay, nullptr);
  if (replay) {
    EXPECT_TRUE(pollFor([&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; }));
  }
  joinFinishedLoginThreadsForTest();
  return PaperWorker::attached.load();
}

// A user's two days on the paper account with the books kept over restarts: Monday's replay and a
// buy, then the night session that opens the next trading day (which settles Monday), then the program
// ends. Started again, the back end finds the lot as yesterday's and Monday's statement.
// Wednesday 2026-12-16 10:00 China time: the day the first file is played on, whatever day the
// test runs (a Saturday's replay would belong to Monday, and so would the night after it).
int64_t aWednesdayMorning() { return 1797386400000; }

TEST(PaperAccountEndToEnd, ADayReplayedIntoTheNextIsSettledAndARestartFindsYesterdaysLots) {
  paperCTP::QKPaperMdApi::setReplayClockForTest(&aWednesdayMorning);
  struct ClockBack {
    ~ClockBack() { paperCTP::QKPaperMdApi::setReplayClockForTest(nullptr); }
  } clockBack;
  TestDir root;
  paper_backend::layOutRoot(root.path(), "e2e", false);
  const std::string nightCsv = (root.path() / "data" / "paperctp" / "night.csv").string();
  // The next sample day's night session: replayed on the trading day after the first file's.
  root.write("data/paperctp/night.csv", rbLine("21:00:00", 3480, 500000, 20240611) + "\n" +
                                            rbLine("23:00:00", 3485, 500010, 20240611) + "\n" +
                                            rbLine("00:30:00", 3490, 500020, 20240611) + "\n");
  WorkingDirectory cwd(root.path());
  paper_backend::useFastSettings("paper-e2e-passphrase");

  Observed observed;
  g_observed = &observed;
  const BackEndDownAtExit down;
  AccountWorkerServices services = paper_backend::replayStartServices();
  services.createWorker = [](CTPAccount& a, ProgramDatabase*) -> ManagedAccountWorker* {
    return new PaperWorker(static_cast<uint8_t>(a.exchange_type));
  };
  installAccountWorkerServices(services);
  installStreamPublisher([&observed](const StreamEvent& ev) {
    if (ev.type != 4 || std::strcmp(ev.key, kPaperAccountId) != 0 || ev.code != 110) return;
    observed.update([&] { observed.eventCodes.push_back(ev.code); });
  });
  const std::string db = (root.path() / "db" / "tamsilk.db").string();

  // Day one: the sample day's replay, one lot bought at the last ask.
  bootstrap(db);
  QKTraderApi* trader = startPaperAccount(observed);
  ASSERT_NE(trader, nullptr);
  const std::string day = paperCTP::currentTradingDay();
  ASSERT_EQ(trader->InsertOrder(limitBuy(3480)), 0);
  ASSERT_TRUE(observed.waitFor([&] { return !observed.trades.empty(); }));
  // The night session: the next trading day begins, the day is settled first.
  {
    const std::shared_ptr<QKMdApi> link = marketDataLink(4);
    auto* replay = dynamic_cast<paperCTP::QKPaperMdApi*>(link.get());
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(replay->setSource(nightCsv.c_str(), nullptr));
    replay->startReplay();
    ASSERT_TRUE(pollFor([&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; }));
  }
  const std::string next = paperCTP::currentTradingDay();
  EXPECT_GT(next, day);
  EXPECT_EQ(lifecycle(121).result, 0);
  backendShutdown();

  // The program starts again: a new process finds the books where the last one left them.
  paperCTP::resetPaperProcessState();
  observed.update([&] {
    observed.trades.clear();
    observed.positions.clear();
    observed.positionsDone = false;
  });
  bootstrap(db);
  trader = startPaperAccount(observed);
  ASSERT_NE(trader, nullptr);
  EXPECT_EQ(paperCTP::currentTradingDay(), next);
  ASSERT_EQ(trader->QueryPositions("", -1), 0);
  ASSERT_TRUE(observed.waitFor([&] { return observed.positionsDone; }));
  {
    std::lock_guard<std::mutex> lock(observed.mutex);
    int yesterday = 0;
    for (const auto& p : observed.positions)
      if (std::strcmp(p.InstrumentID, "rb2410") == 0 && p.direction == 0) yesterday += p.YdPosition;
    EXPECT_EQ(yesterday, 1) << "the lot bought on the first day is yesterday's";
  }
  std::vector<paperCTP::SqlRow> statements;
  ASSERT_TRUE(paperCTP::paperStore().Select("SELECT TradingDay FROM 'SettlementData';", statements));
  ASSERT_EQ(statements.size(), 1u);
  EXPECT_EQ(statements[0]["TradingDay"], day);

  EXPECT_EQ(lifecycle(121).result, 0);
  backendShutdown();
  installStreamPublisher(nullptr);
  installAccountWorkerServices({});
  resetAccountLifecycleForTest();
  resetMdPolicyForTest();
  resetBackendConfigForTest();
  g_observed = nullptr;
}

}  // namespace
