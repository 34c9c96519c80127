// An account restarts on the paper CTP, end to end in one process: a spread and a one-leg strategy
// hold filled positions, a touch line still waits and a resting buy line has its order working at
// the counter when the account stops (logged out, or the whole back end shut down). On the next
// start set-up loads both strategies and both live lines from the database, the login
// reconciliation finds the working order and hands it back to its line without cancelling it, the
// positions, the ledger and the strategies' legs equal the counter's, and the order still works:
// a tick through its price fills it for its line and its strategy. A restart after the night session
// began the next trading day finds the positions as yesterday's and ends the old resting line.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "paper_backend.h"
#include "support/poll_for.h"
#include "backend/account_ledger.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/order_slot_table.h"
#include "core/code_page.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"

namespace {

using namespace paper_backend;

struct RestartCase {
  const char* name;
  bool wholeBackEnd;  // the back end is shut down and booted again; else only the account stops
};

const RestartCase kRestarts[] = {
    {"AccountLoggedOutAndIn", false},
    {"BackEndBootedAgain", true},
};

int64_t added(CTPAccountWorker& worker, uint16_t code, const std::vector<unsigned char>& record) {
  const QKResponse r = command(worker, code, record.data(), static_cast<int>(record.size()));
  EXPECT_EQ(r.result, 0) << r.message;
  return std::atoll(reinterpret_cast<const char*>(r.body));
}

// Replays rows written to a file of the session's data folder and waits until they are through.
bool replayRows(Session& session, const std::string& rows) {
  const std::filesystem::path file = session.root.path() / "data" / "paperctp" / "moves.csv";
  {
    std::ofstream out(file);
    out << rows;
  }
  if (!session.replay->setSource(file.string().c_str(), nullptr)) return false;
  session.replay->startReplay();
  return pollFor([&] { return session.replay->state.load() == paperCTP::QKPaperMdApi::Finished; });
}

// The paper CTP passes on the ticks of subscribed instruments only, and subscriptions reach it from
// the market-data hub's thread after a command's answer (or after set-up): a replay waits for them.
bool subscribed(Session& session, std::initializer_list<const char*> codes) {
  return pollFor([&] {
    for (const char* code : codes)
      if (!session.replay->subscribed(code)) return false;
    return true;
  });
}

int brokerLots(CTPAccountWorker& worker, const char* code, int direction) {
  int lots = 0;
  for (const QKPositionData& p : worker.brokerPositions())
    if (std::strcmp(p.InstrumentID, code) == 0 && p.direction == direction) lots += p.position;
  return lots;
}

int64_t liveStrategies(CTPAccountWorker& worker) {
  return onWorkerThread(worker, [&] { return static_cast<int64_t>(worker.strategyPool().liveCount()); });
}

std::size_t loginCancels(CTPAccountWorker& worker) {
  return onWorkerThread(worker, [&] { return worker.loginCancelCount(); });
}

// A working order as the worker keeps it: indexed by its sys id under an order slot (naming the
// line it works for, with its lots), and in the order book (with its status).
struct WorkingOrder {
  bool indexed = false, namesLine = false, booked = false;
  int volume = 0;
  int32_t status = 0;
};

WorkingOrder workingOrder(CTPAccountWorker& worker, const std::string& sysId, const std::string& ref, int64_t lineId) {
  return onWorkerThread(worker, [&] {
    WorkingOrder w;
    const OrderSlot* slot = worker.orderSlots().findSlotByOrderSysId(sysId.c_str(), "SHFE");
    if (slot == nullptr) return w;
    w.indexed = true;
    const StrategyTriggerLine* line = worker.triggerLinePool().find(lineId);
    w.namesLine = line != nullptr && slot->triggerLine == line;
    w.volume = slot->volume;
    if (const QKOrderData* order = worker.findBookedOrder(slot->frontId, slot->sessionId, ref.c_str())) {
      w.booked = true;
      w.status = order->status;
    }
    return w;
  });
}

// The ledger-against-counter line of the account's second set-up (empty until it is written; the
// account log is UTF-8).
std::string lastLedgerComparison(Session& session) {
  std::ifstream in(session.root.path() / "logs" / ("account_" + std::string(kPaperAccountId) + ".log"));
  std::string line, last;
  int seen = 0;
  while (std::getline(in, line))
    if (const std::string& text = line; text.find("[登录对账] 分量(我方/柜台)") != std::string::npos) {
      last = text;
      ++seen;
    }
  return seen >= 2 ? last : std::string();
}

// "<figure>=<ours>/<counter>" of that line.
bool figurePair(const std::string& line, const char* figure, double* ours, double* counter) {
  const std::size_t at = line.find(std::string(" ") + figure + "=");
  return at != std::string::npos &&
         std::sscanf(line.c_str() + at + std::strlen(figure) + 2, "%lf/%lf", ours, counter) == 2;
}

// Every figure of the second set-up's ledger-against-counter line agrees.
void expectLedgerEqualsCounter(Session& session) {
  std::string comparison;
  ASSERT_TRUE(pollFor([&] {
    comparison = lastLedgerComparison(session);
    return !comparison.empty();
  }));
  for (const char* figure : {"静态", "平仓盈亏", "持仓盈亏", "手续费", "保证金", "可用"}) {
    double ours = 0, counter = 0;
    ASSERT_TRUE(figurePair(comparison, figure, &ours, &counter)) << figure << " in " << comparison;
    EXPECT_NEAR(ours, counter, 0.01) << figure;
  }
}

// What the account holds when it stops.
struct Books {
  int64_t spreadId = 0, singleId = 0;     // both hold one lot (the spread one of each leg)
  int64_t spreadLine = 0, singleLine = 0;  // the touch lines that bought them (done)
  int64_t waitingId = 0;                   // a touch line of the spread that keeps waiting
  int64_t restingId = 0;                   // a resting buy of the one-leg strategy, its order working
  std::string ref, sysId;                  // of that order
  int64_t strategies = 0;
};

void openBooks(Session& session, Books* books) {
  CTPAccountWorker* worker = session.worker;
  // A spread bought through its touch line, and a one-leg rb2410 strategy (its stop off) bought
  // through its own.
  const int64_t spreadId = books->spreadId = added(*worker, 404, spreadRecord(*worker->account()));
  std::vector<unsigned char> oneLeg = spreadRecord(*worker->account(), true);
  const int32_t stopOff = 0;
  put(oneLeg, 556, &stopOff, 4);
  const int64_t singleId = books->singleId = added(*worker, 404, oneLeg);
  ASSERT_GT(spreadId, 0);
  ASSERT_GT(singleId, 0);
  ASSERT_TRUE(subscribed(session, {"rb2410", "m2409"}));
  ASSERT_TRUE(replayRows(session, tickRow(0, "rb2410", "09:10:00", 3500, 3499, 3500) +
                                      tickRow(0, "m2409", "09:10:00", 3000, 3000, 3001) +
                                      tickRow(1, "rb2410", "09:10:01", 3500, 3499, 3500) +
                                      tickRow(1, "m2409", "09:10:01", 3000, 3000, 3001)));
  const int64_t spreadLine = books->spreadLine = added(*worker, 510, lineRecord(*worker->account(), spreadId, 510, 1));
  const int64_t singleLine = books->singleLine = added(*worker, 510, lineRecord(*worker->account(), singleId, 3525, 1));
  ASSERT_TRUE(spreadLine > 0 && lineCopy(*worker, singleLine) != nullptr);
  ASSERT_TRUE(lineComesTo(*worker, singleLine, [](const StrategyTriggerLine& l) { return !std::isnan(l.lastSeenPrice); }));
  ASSERT_TRUE(replayRows(session, tickRow(2, "rb2410", "09:10:02", 3525, 3524, 3525) +
                                      tickRow(3, "rb2410", "09:10:03", 3525, 3524, 3525)));
  std::unique_ptr<FutureStrategy> spread, single;
  ASSERT_TRUE(pollFor([&] {
    spread = strategyCopy(*worker, spreadId);
    single = strategyCopy(*worker, singleId);
    return spread && single && spread->accumulate_quantity == 1 && single->accumulate_quantity == 1;
  })) << (spread ? spread->accumulate_quantity : -1) << " " << (single ? single->accumulate_quantity : -1);

  // A touch line that keeps waiting, and a resting buy far under the market whose order rests.
  const int64_t waitingId = books->waitingId = added(*worker, 510, lineRecord(*worker->account(), spreadId, 900, 1));
  const int64_t restingId = books->restingId = added(*worker, 510, lineRecord(*worker->account(), singleId, 3400, 3));
  ASSERT_TRUE(waitingId > 0 && lineCopy(*worker, restingId) != nullptr);
  ASSERT_TRUE(lineComesTo(*worker, restingId, [&](const StrategyTriggerLine& l) {
    if (l.order_sys_id[0] == '\0' || l.order_ref[0] == '\0') return false;
    books->ref = l.order_ref;
    books->sysId = l.order_sys_id;
    return true;
  }));
  {
    AccountLedger& ledger = *worker->account()->ledger();
    ASSERT_TRUE(pollFor([&] { return ledger.openVolume("rb2410", 1) == 2 && ledger.openVolume("m2409", -1) == 1; }));
  }
  books->strategies = liveStrategies(*worker);
}

class AccountRestart : public ::testing::TestWithParam<RestartCase> {};

TEST_P(AccountRestart, SetUpLoadsTheBooksAndTheWorkingOrderKeepsItsLine) {
  Session session;
  BootOptions options;
  options.resetOnLogin = false;  // the counter keeps its books across the restart
  ASSERT_TRUE(session.boot("restart-e2e", options));
  CTPAccountWorker* worker = session.worker;

  Books books;
  ASSERT_NO_FATAL_FAILURE(openBooks(session, &books));
  const int64_t spreadId = books.spreadId, singleId = books.singleId, spreadLine = books.spreadLine,
                singleLine = books.singleLine, waitingId = books.waitingId, restingId = books.restingId;
  const std::string ref = books.ref, sysId = books.sysId;
  const int64_t strategiesBefore = books.strategies;

  // The restart.
  ASSERT_TRUE(session.restart(GetParam().wholeBackEnd));
  worker = session.worker;
  ASSERT_TRUE(worker->setupDone());

  // Set-up loaded both strategies with their legs and positions, and the two live lines; the lines
  // that fired are done and stay in the database.
  EXPECT_EQ(liveStrategies(*worker), strategiesBefore) << "nothing imported from the positions a second time";
  {
    const std::unique_ptr<FutureStrategy> spread = strategyCopy(*worker, spreadId), single = strategyCopy(*worker, singleId);
    ASSERT_TRUE(spread && single);
    EXPECT_EQ(spread->leg_count, 2);
    EXPECT_EQ(spread->accumulate_quantity, 1);
    EXPECT_EQ(spread->legs[0].accumulate_quantity, 1);
    EXPECT_EQ(spread->legs[1].accumulate_quantity, -1);
    EXPECT_EQ(single->leg_count, 1);
    EXPECT_EQ(single->accumulate_quantity, 1);
    EXPECT_EQ(single->legs[0].accumulate_quantity, 1);
  }
  EXPECT_EQ(lineCopy(*worker, spreadLine), nullptr);
  EXPECT_EQ(lineCopy(*worker, singleLine), nullptr);
  {
    const std::unique_ptr<StrategyTriggerLine> waiting = lineCopy(*worker, waitingId), resting = lineCopy(*worker, restingId);
    ASSERT_TRUE(waiting && resting);
    EXPECT_EQ(waiting->status, 0);
    EXPECT_EQ(resting->status, 0);
    EXPECT_EQ(std::string(resting->order_ref), ref);
  }

  // The working order is its line's again: in the order book, under an order slot naming the line,
  // and not cancelled.
  const WorkingOrder working = workingOrder(*worker, sysId, ref, restingId);
  ASSERT_TRUE(working.indexed) << "the order's sys id is indexed";
  EXPECT_TRUE(working.namesLine);
  EXPECT_EQ(working.volume, 1);
  ASSERT_TRUE(working.booked);
  EXPECT_EQ(working.status, order_status::Accepted);
  EXPECT_EQ(loginCancels(*worker), 0u) << "an owned order is not cancelled";

  // Positions, ledger and strategy legs equal the counter's.
  EXPECT_EQ(brokerLots(*worker, "rb2410", 0), 2);
  EXPECT_EQ(brokerLots(*worker, "m2409", 1), 1);
  {
    const std::unique_ptr<ContractTradeInfo> rb = contractCopy(*worker, "rb2410"), m = contractCopy(*worker, "m2409");
    ASSERT_TRUE(rb && m);
    EXPECT_EQ(rb->tdLongLots + rb->ydLongLots, 2);
    EXPECT_EQ(rb->tdShortLots + rb->ydShortLots, 0);
    EXPECT_EQ(m->tdShortLots + m->ydShortLots, 1);
  }
  {
    const QKAccountData counter = onWorkerThread(*worker, [&] { return worker->fundsBaseline(); });
    AccountLedger& ledger = *worker->account()->ledger();
    std::lock_guard<std::recursive_mutex> lock(ledger.mutex());
    EXPECT_EQ(ledger.openVolume("rb2410", 1), 2);
    EXPECT_EQ(ledger.openVolume("rb2410", -1), 0);
    EXPECT_EQ(ledger.openVolume("m2409", -1), 1);
    EXPECT_NEAR(ledger.m_staticEquity, counter.PreBalance + counter.Deposit - counter.Withdraw, 0.01);
    EXPECT_NEAR(ledger.m_commission, counter.Commission, 0.01);
    EXPECT_NEAR(ledger.m_closeProfit, counter.CloseProfit, 0.01);
    EXPECT_GT(ledger.m_commission, 0);
  }
  // The set-up's own comparison of the ledger with the counter, both taken before a tick moves them.
  ASSERT_NO_FATAL_FAILURE(expectLedgerEqualsCounter(session));

  // The legs claim every lot the counter holds (several strategies on one contract side share its
  // lots, so the sum is what must agree) and no lot is left unclaimed.
  std::map<std::string, int> claimed;
  for (const QKStrategyPosReconcileRow& row : onWorkerThread(*worker, [&] { return worker->strategyPosRows(); })) {
    EXPECT_NE(row.strategyId, 0) << row.contract << " holds lots no strategy claims";
    claimed[std::string(row.contract) + (row.side > 0 ? "|L" : "|S")] += row.legLots;
  }
  EXPECT_EQ(claimed, (std::map<std::string, int>{{"m2409|S", 1}, {"rb2410|L", 2}}));

  // The order still works for its line: a tick through its price fills it.
  ASSERT_TRUE(subscribed(session, {"rb2410"})) << "set-up subscribed what its strategies and lines use";
  ASSERT_TRUE(replayRows(session, tickRow(10, "rb2410", "09:20:00", 3400, 3399, 3400) +
                                      tickRow(11, "rb2410", "09:20:01", 3400, 3399, 3400)));
  ASSERT_TRUE(lineComesTo(*worker, restingId, [](const StrategyTriggerLine& l) { return l.status == 2; }));
  ASSERT_TRUE(strategyComesTo(*worker, singleId, [](const FutureStrategy& s) { return s.accumulate_quantity == 2; }))
      << "the fill reached the line's strategy";
  {
    const std::unique_ptr<FutureStrategy> single = strategyCopy(*worker, singleId);
    const std::unique_ptr<StrategyTriggerLine> resting = lineCopy(*worker, restingId);
    ASSERT_TRUE(single && resting);
    EXPECT_EQ(single->legs[0].accumulate_quantity, 2);
    EXPECT_EQ(resting->tradedVolume, 1);
  }
  ASSERT_TRUE(pollFor([&] {
    const std::unique_ptr<ContractTradeInfo> rb = contractCopy(*worker, "rb2410");
    return rb && rb->tdLongLots + rb->ydLongLots == 3;
  }));
}

INSTANTIATE_TEST_SUITE_P(StrategyPaperEndToEnd, AccountRestart, ::testing::ValuesIn(kRestarts),
                         [](const ::testing::TestParamInfo<RestartCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// The program is closed over the day's end: the night session's first tick begins the next trading
// day at the counter (the day is settled, the day's orders end), and the next start finds the
// positions as yesterday's.
// Wednesday 2026-12-16 10:00 China time: the day the first file is played on, whatever day the test
// runs (a Saturday's replay belongs to Monday, and so does the night after it).
int64_t aWednesdayMorning() { return 1797386400000; }

TEST(StrategyPaperEndToEnd, ARestartOnTheNextTradingDayFindsYesterdaysPositionsAndEndsTheOldRestingLine) {
  paperCTP::QKPaperMdApi::setReplayClockForTest(&aWednesdayMorning);
  struct ClockBack {
    ~ClockBack() { paperCTP::QKPaperMdApi::setReplayClockForTest(nullptr); }
  } clockBack;
  Session session;
  BootOptions options;
  options.resetOnLogin = false;
  ASSERT_TRUE(session.boot("restart-night-e2e", options));
  Books books;
  ASSERT_NO_FATAL_FAILURE(openBooks(session, &books));
  const std::string day = paperCTP::currentTradingDay();
  // The night of the next sample day: a night tick belongs to the trading day after the one played.
  const auto nextDay = [](std::string row) { return row.replace(row.find("20240610"), 8, "20240611"); };
  ASSERT_TRUE(replayRows(session, nextDay(tickRow(20, "rb2410", "21:00:00", 3500, 3499, 3500)) +
                                      nextDay(tickRow(20, "m2409", "21:00:00", 3000, 3000, 3001))));
  ASSERT_TRUE(pollFor([&] { return paperCTP::currentTradingDay() > day; })) << "the night began the next trading day";

  ASSERT_TRUE(session.restart(true));
  CTPAccountWorker* worker = session.worker;
  {
    const std::unique_ptr<FutureStrategy> spread = strategyCopy(*worker, books.spreadId),
                                          single = strategyCopy(*worker, books.singleId);
    ASSERT_TRUE(spread && single);
    EXPECT_EQ(spread->accumulate_quantity, 1);
    EXPECT_EQ(single->accumulate_quantity, 1);
  }
  {
    const std::unique_ptr<ContractTradeInfo> rb = contractCopy(*worker, "rb2410"), m = contractCopy(*worker, "m2409");
    ASSERT_TRUE(rb && m);
    EXPECT_EQ(rb->ydLongLots, 2);
    EXPECT_EQ(rb->tdLongLots, 0);
    EXPECT_EQ(m->ydShortLots, 1);
    EXPECT_EQ(m->tdShortLots, 0);
  }
  {
    AccountLedger& ledger = *worker->account()->ledger();
    EXPECT_EQ(ledger.openVolume("rb2410", 1), 2);
    EXPECT_EQ(ledger.openVolume("m2409", -1), 1);
  }
  ASSERT_NO_FATAL_FAILURE(expectLedgerEqualsCounter(session));
  // Yesterday's resting order is not among today's orders: its line ends (already when the counter
  // cancelled the order at the day's end, and so it is not taken back as a live line), and nothing is
  // cancelled.
  const std::unique_ptr<StrategyTriggerLine> resting = lineCopy(*worker, books.restingId);
  EXPECT_TRUE(resting == nullptr || resting->status == 4) << resting->status;
  EXPECT_EQ(loginCancels(*worker), 0u);
  const std::unique_ptr<StrategyTriggerLine> waiting = lineCopy(*worker, books.waitingId);
  ASSERT_NE(waiting, nullptr);
  EXPECT_EQ(waiting->status, 0);
}

}  // namespace
