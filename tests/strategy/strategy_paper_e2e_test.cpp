// The strategy engine end to end on the simulated CTP: the back end boots with the worker factory and
// the engine, the paper account logs in, a client command creates a two-leg spread, a second one adds
// a touch-buy line just above the spread, a replayed tick crosses it, both legs fill leg by leg and
// the strategy holds one spread with the cash flow and commission of its two fills. The trader front
// of the paper CTP then breaks after a first fill, and the worker recovers from the broker's lists.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "paper_backend.h"
#include "support/poll_for.h"
#include "../backend/backend_test_dirs.h"
#include "backend/account_lifecycle.h"
#include "backend/account_login.h"
#include "backend/account_slot_table.h"
#include "backend/account_worker_services.h"
#include "../backend/backend_boot_support.h"
#include "backend/backend_bootstrap.h"
#include "backend/backend_config.h"
#include "backend/fault_injection.h"
#include "backend/transport_hooks.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/front_end_records.h"
#include "backend/worker_command_route.h"
#include "broker/fixed_object_pools.h"
#include "broker/md_anchor_policy.h"
#include "broker/md_links.h"
#include "broker/tick_map.h"
#include "broker/trader_session.h"
#include "core/trace_print.h"
#include "paperctp/paper_process_state.h"
#include "paperctp/paper_trader_api.h"
#include "paperctp/qk_paper_md_api.h"
#include "shared/records/contract_trade_info.h"
#include "shared/records/ctp_account.h"
#include "shared/records/qk_tick.h"
#include "shared/records/wire_records.h"
#include "strategy/strategy_engine.h"

#ifndef KS_SOURCE_DIR
#error "KS_SOURCE_DIR names the source tree"
#endif

namespace {

using namespace std::chrono_literals;

using TradeDrain = paper_backend::EventDrain;

using namespace paper_backend;

std::vector<unsigned char> touchBuyLine(const CTPAccount& account, int64_t strategyId, double level) {
  return lineRecord(account, strategyId, level, 1);
}

// The paper CTP passes on the ticks of subscribed instruments only, and a new strategy's legs are
// subscribed from the market-data hub's thread after the command has been answered: a replay started
// before they arrive loses its ticks.
bool spreadLegsSubscribed(const paperCTP::QKPaperMdApi& replay) {
  return pollFor([&] { return replay.subscribed("rb2410") && replay.subscribed("m2409"); });
}

TEST(StrategyPaperEndToEnd, ATickOverASpreadsTriggerLineFillsBothLegsAndMovesItsPosition) {
  Session session;
  ASSERT_TRUE(session.boot("strategy-e2e"));
  CTPAccountWorker* worker = session.worker;
  const TestDir& root = session.root;
  paperCTP::QKPaperMdApi* replay = session.replay;
  TradeDrain drain(worker);

  // The spread, by command.
  const std::vector<unsigned char> spread = spreadRecord(*worker->account());
  const QKResponse added = command(*worker, 404, spread.data(), static_cast<int>(spread.size()));
  ASSERT_EQ(added.result, 0) << added.message;
  const int64_t strategyId = std::atoll(reinterpret_cast<const char*>(added.body));
  ASSERT_GT(strategyId, 0);
  ASSERT_TRUE(spreadLegsSubscribed(*replay));

  // A first replayed book: spread (rb ask - m bid) 500; the line waits at 510.
  const std::filesystem::path moves = root.path() / "data" / "paperctp" / "moves.csv";
  {
    std::ofstream out(moves);
    out << tickRow(0, "rb2410", "09:10:00", 3500, 3499, 3500) << tickRow(0, "m2409", "09:10:00", 3000, 3000, 3001)
        << tickRow(1, "rb2410", "09:10:01", 3500, 3499, 3500) << tickRow(1, "m2409", "09:10:01", 3000, 3000, 3001);
  }
  ASSERT_TRUE(replay->setSource(moves.string().c_str(), nullptr));
  replay->startReplay();
  ASSERT_TRUE(pollFor([&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; }));
  const std::vector<unsigned char> lineRecord = touchBuyLine(*worker->account(), strategyId, 510);
  const QKResponse lineAdded = command(*worker, 510, lineRecord.data(), static_cast<int>(lineRecord.size()));
  ASSERT_EQ(lineAdded.result, 0) << lineAdded.message;
  const int64_t lineId = std::atoll(reinterpret_cast<const char*>(lineAdded.body));
  ASSERT_GT(lineId, 0);
  ASSERT_NE(lineCopy(*worker, lineId), nullptr);
  double seen = NAN;
  ASSERT_TRUE(lineComesTo(*worker, lineId, [&](const StrategyTriggerLine& l) { return !std::isnan(seen = l.lastSeenPrice); }))
      << "the line has been tested once";
  EXPECT_DOUBLE_EQ(seen, 500);
  EXPECT_TRUE(drain.trades().empty()) << "nothing fires below the line";

  // The tick that crosses it: rb's ask 3520 makes the spread 520.
  {
    std::ofstream out(moves);
    out << tickRow(2, "rb2410", "09:10:02", 3520, 3519, 3520) << tickRow(3, "rb2410", "09:10:03", 3520, 3519, 3520);
  }
  ASSERT_TRUE(replay->setSource(moves.string().c_str(), nullptr));
  replay->startReplay();
  ASSERT_TRUE(pollFor([&] { return drain.trades().size() >= 2; })) << "both legs fill, one after the other";
  const std::vector<QKTradeData> trades = drain.trades();
  ASSERT_EQ(trades.size(), 2u);
  EXPECT_STREQ(trades[0].InstrumentID, "rb2410");
  EXPECT_EQ(trades[0].direction, 0) << "the first leg buys";
  EXPECT_EQ(trades[0].offsetFlag, 0);
  EXPECT_STREQ(trades[1].InstrumentID, "m2409");
  EXPECT_EQ(trades[1].direction, 1) << "the second leg sells";

  ASSERT_NE(strategyCopy(*worker, strategyId), nullptr);
  ASSERT_TRUE(strategyComesTo(*worker, strategyId, [](const FutureStrategy& h) { return h.accumulate_quantity == 1; }))
      << "the strategy holds one spread";
  const std::unique_ptr<FutureStrategy> s = strategyCopy(*worker, strategyId);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->direction, 1);
  EXPECT_EQ(s->legs[0].accumulate_quantity, 1);
  EXPECT_EQ(s->legs[1].accumulate_quantity, -1);
  // Hand-computed: money paid for rb, received for m (multiplier 10), and the open commission.
  const double amountA = -trades[0].Price * 10, amountB = trades[1].Price * 10;
  EXPECT_DOUBLE_EQ(s->accumulate_amount, amountA + amountB);
  const std::unique_ptr<ContractTradeInfo> a = contractCopy(*worker, "rb2410"), b = contractCopy(*worker, "m2409");
  ASSERT_TRUE(a && b);
  const double commission = std::abs(amountA) * a->openRatioByMoney + a->openRatioByVolume +
                            std::abs(amountB) * b->openRatioByMoney + b->openRatioByVolume;
  EXPECT_NEAR(s->accumulate_commission, commission, 1e-9);
  {
    const std::unique_ptr<StrategyTriggerLine> line = lineCopy(*worker, lineId);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->status, 1) << "the line fired";
    EXPECT_STRNE(line->order_ref, "999") << "order fields are the worker's";
  }

  // A one-leg strategy with its stop: its line buys one lot, the fill lays the stop 50 ticks (the
  // node's stop setting) under the cost, a fall through it closes the position and, flat, the
  // strategy closes by the node's close-after-flat setting.
  const std::vector<unsigned char> single = spreadRecord(*worker->account(), true);
  const QKResponse singleAdded = command(*worker, 404, single.data(), static_cast<int>(single.size()));
  ASSERT_EQ(singleAdded.result, 0) << singleAdded.message;
  const int64_t singleId = std::atoll(reinterpret_cast<const char*>(singleAdded.body));
  const std::vector<unsigned char> buyLine = touchBuyLine(*worker->account(), singleId, 3525);
  const QKResponse buyAdded = command(*worker, 510, buyLine.data(), static_cast<int>(buyLine.size()));
  ASSERT_EQ(buyAdded.result, 0) << buyAdded.message;
  const int64_t secondId = std::atoll(reinterpret_cast<const char*>(buyAdded.body));
  ASSERT_NE(lineCopy(*worker, secondId), nullptr);
  ASSERT_TRUE(lineComesTo(*worker, secondId, [](const StrategyTriggerLine& l) { return !std::isnan(l.lastSeenPrice); }));
  {
    std::ofstream out(moves);
    out << tickRow(4, "rb2410", "09:10:04", 3525, 3524, 3525) << tickRow(5, "rb2410", "09:10:05", 3525, 3524, 3525);
  }
  ASSERT_TRUE(replay->setSource(moves.string().c_str(), nullptr));
  replay->startReplay();
  ASSERT_NE(strategyCopy(*worker, singleId), nullptr);
  ASSERT_TRUE(pollFor([&] {
    const std::unique_ptr<FutureStrategy> one = strategyCopy(*worker, singleId);
    return drain.trades().size() >= 3 && one && one->accumulate_quantity == 1;
  }));
  const QKTradeData bought = drain.trades()[2];
  double stop = 0;
  ASSERT_TRUE(strategyComesTo(*worker, singleId, [&](const FutureStrategy& one) {
    return (stop = one.actual_init_stop_price) == bought.Price - 50;
  })) << stop;
  ASSERT_TRUE(pollFor([&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; }));
  {
    std::ofstream out(moves);
    const double below = bought.Price - 55;
    out << tickRow(6, "rb2410", "09:10:06", below, below, below + 1) << tickRow(7, "rb2410", "09:10:07", below, below, below + 1);
  }
  ASSERT_TRUE(replay->setSource(moves.string().c_str(), nullptr));
  replay->startReplay();
  ASSERT_TRUE(pollFor([&] {
    const std::unique_ptr<FutureStrategy> one = strategyCopy(*worker, singleId);
    return drain.trades().size() >= 4 && one && one->accumulate_quantity == 0;
  })) << "the stop closed it";
  const QKTradeData sold = drain.trades()[3];
  EXPECT_EQ(sold.direction, 1);
  EXPECT_EQ(sold.offsetFlag, 2) << "close today on SHFE";
  ASSERT_TRUE(strategyComesTo(*worker, singleId, [](const FutureStrategy& one) { return one.status == 3; }))
      << "flat, the strategy closed";
  const std::unique_ptr<FutureStrategy> one = strategyCopy(*worker, singleId);
  ASSERT_NE(one, nullptr);
  EXPECT_DOUBLE_EQ(one->accumulate_amount, (sold.Price - bought.Price) * 10);
  const double paid = std::abs(bought.Price * 10) * a->openRatioByMoney + a->openRatioByVolume;
  const double closed = std::abs(sold.Price * 10) * a->closeTodayRatioByMoney + a->closeTodayRatioByVolume;
  EXPECT_NEAR(one->accumulate_commission, paid + closed, 1e-6);
  EXPECT_NEAR(one->final_gain_loss, one->accumulate_amount - one->accumulate_commission, 1e-6);

  drain.detach();
}

}  // namespace

namespace {

// The paper trader object the account logged in with.
paperCTP::CPaperTraderApi* paperTrader() {
  const auto list = paperCTP::liveTraderApis();
  return list && list->size() == 1 ? list->front().get() : nullptr;
}

}  // namespace

// How the broker's truth is falsified on the way back, and what the recovery then gives.
struct MissedFillCase {
  const char* name;
  void (*falsify)(FaultInjectionSwitches& s);
  bool replayed;  // the missed fill is booked and the spread completes; else it is left to the user
  // Instead of a lost fill report: the second leg waits in the send queue when the front breaks
  // (the batch is naked), and the outage lasts this long (seconds on the worker's link clock).
  int nakedOutageS = -1;
};

std::atomic<int64_t> g_linkClockOffsetMs{0};
int64_t linkClockForTest() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
             .count() +
         g_linkClockOffsetMs.load();
}

// The trader front breaks after the spread's first leg filled, the fill's report lost with it: the
// worker pauses and freezes; when the front is back it re-queries the broker and reconciles.
static void missedFillScenario(const MissedFillCase& c) {
  SCOPED_TRACE(c.name);
  // The first rb2410 fill report is swallowed on its way in (set after the boot read the switches
  // and before any worker runs).
  const bool naked = c.nakedOutageS >= 0;
  BootOptions options;
  options.resetOnLogin = false;
  options.beforeLogin = [&] {
    if (naked) {
      faultInjection().sendBlock = "m2409";
    } else {
      faultInjection().dropEnabled = true;
      faultInjection().dropTrade = 1;
      faultInjection().dropContract = "rb2410";
    }
    if (c.falsify) c.falsify(faultInjection());
    g_linkClockOffsetMs = 0;
  };
  Session session;
  ASSERT_TRUE(session.boot("link-e2e", options));
  CTPAccountWorker* worker = session.worker;
  const TestDir& root = session.root;
  paperCTP::QKPaperMdApi* replay = session.replay;
  onWorkerThread(*worker, [&] { worker->linkState().clockMs = &linkClockForTest; });  // read only once a link is lost
  TradeDrain drain(worker);
  paperCTP::CPaperTraderApi* front = paperTrader();
  ASSERT_NE(front, nullptr);

  const std::vector<unsigned char> spread = spreadRecord(*worker->account());
  const QKResponse added = command(*worker, 404, spread.data(), static_cast<int>(spread.size()));
  ASSERT_EQ(added.result, 0) << added.message;
  const int64_t strategyId = std::atoll(reinterpret_cast<const char*>(added.body));
  ASSERT_TRUE(spreadLegsSubscribed(*replay));
  const std::filesystem::path moves = root.path() / "data" / "paperctp" / "moves.csv";
  {
    std::ofstream out(moves);
    out << tickRow(0, "rb2410", "09:10:00", 3500, 3499, 3500) << tickRow(0, "m2409", "09:10:00", 3000, 3000, 3001)
        << tickRow(1, "rb2410", "09:10:01", 3500, 3499, 3500) << tickRow(1, "m2409", "09:10:01", 3000, 3000, 3001);
  }
  ASSERT_TRUE(replay->setSource(moves.string().c_str(), nullptr));
  replay->startReplay();
  ASSERT_TRUE(pollFor([&] { return replay->state.load() == paperCTP::QKPaperMdApi::Finished; }));
  const std::vector<unsigned char> lineRecord = touchBuyLine(*worker->account(), strategyId, 510);
  const QKResponse lineAdded = command(*worker, 510, lineRecord.data(), static_cast<int>(lineRecord.size()));
  ASSERT_EQ(lineAdded.result, 0) << lineAdded.message;
  const int64_t lineId = std::atoll(reinterpret_cast<const char*>(lineAdded.body));
  ASSERT_NE(lineCopy(*worker, lineId), nullptr);
  ASSERT_TRUE(lineComesTo(*worker, lineId, [](const StrategyTriggerLine& l) { return !std::isnan(l.lastSeenPrice); }));

  // The crossing tick: the first leg fills at the paper CTP, its report is lost.
  {
    std::ofstream out(moves);
    out << tickRow(2, "rb2410", "09:10:02", 3520, 3519, 3520) << tickRow(3, "rb2410", "09:10:03", 3520, 3519, 3520);
  }
  ASSERT_TRUE(replay->setSource(moves.string().c_str(), nullptr));
  replay->startReplay();
  // On a machine busy with other test programs the fill has been seen to take four times as long as
  // on a quiet one; the bound only stops a test whose fill never comes.
  if (naked) {
    // The first leg's trade is booked only after its fill sent the second leg, which waits queued.
    ASSERT_TRUE(pollFor([&] { return drain.trades().size() == 1; }, 120s)) << "the first leg filled";
  } else {
    ASSERT_TRUE(pollFor([&] { return std::atomic_ref<int32_t>(faultInjection().dropTrade).load() == 0; }, 120s))
        << "the fill report was swallowed";
    EXPECT_TRUE(drain.trades().empty());
  }

  front->dropFrontLinkForTest();
  ASSERT_TRUE(pollFor([&] { return worker->dispatchFrozen() && worker->sendPaused(); })) << "paused and frozen";
  if (naked) g_linkClockOffsetMs = c.nakedOutageS * 1000LL;
  front->restoreFrontLinkForTest();
  if (std::atomic_ref<int32_t>(faultInjection().queryHang).load() != 0) {
    // The first order list never comes: once it was asked for, the link clock passes the re-query's
    // time-out and the list is asked for again.
    ASSERT_TRUE(pollFor([&] { return std::atomic_ref<int32_t>(faultInjection().queryHang).load() == 0; }))
        << "the order list was held back";
    g_linkClockOffsetMs += kReconnectQueryTimeoutMs + 1000;
  }
  ASSERT_TRUE(pollFor([&] { return worker->linkState().reconciliations == 1; })) << "reconciled after the reconnect";
  ASSERT_NE(strategyCopy(*worker, strategyId), nullptr);
  if (naked) {
    // Bought at the ask and valued at the bid, the filled leg is at a loss: a short outage sends the
    // waiting leg again (it stays queued behind the blocked sends), a long one hands the batch over.
    // The count of batches taken up goes first; the decision's own count follows once it is carried out.
    ASSERT_TRUE(pollFor([&] {
      const WorkerLinkState& l = worker->linkState();
      return l.nakedCompleted + l.nakedHandedOver + l.nakedAdvised >= 1;
    })) << "the naked batch was decided";
    EXPECT_EQ(worker->linkState().nakedDisposed.load(), 1u);
    const bool shortOutage = c.nakedOutageS <= 120;
    EXPECT_EQ(worker->linkState().nakedCompleted.load(), shortOutage ? 1u : 0u);
    EXPECT_EQ(worker->linkState().nakedHandedOver.load(), shortOutage ? 0u : 1u);
    EXPECT_EQ(worker->linkState().nakedAdvised.load(), 0u);
    ASSERT_TRUE(pollFor([&] { return !worker->sendPaused() && !worker->dispatchFrozen(); })) << "sending resumed";
    EXPECT_EQ(drain.trades().size(), 1u) << "nothing booked twice";
    EXPECT_EQ(worker->linkState().replayedTrades, 0u);
  } else if (c.replayed) {
    ASSERT_TRUE(pollFor([&] { return drain.trades().size() >= 2; })) << "the missed fill, then the second leg";
    ASSERT_TRUE(strategyComesTo(*worker, strategyId, [](const FutureStrategy& h) { return h.accumulate_quantity == 1; }))
        << "the strategy holds one spread";
    const std::unique_ptr<FutureStrategy> s = strategyCopy(*worker, strategyId);
    ASSERT_NE(s, nullptr);
    const std::vector<QKTradeData> trades = drain.trades();
    ASSERT_EQ(trades.size(), 2u) << "every trade booked once";
    EXPECT_STREQ(trades[0].InstrumentID, "rb2410");
    EXPECT_STREQ(trades[1].InstrumentID, "m2409");
    EXPECT_EQ(s->legs[0].accumulate_quantity, 1);
    EXPECT_EQ(s->legs[1].accumulate_quantity, -1);
    EXPECT_EQ(worker->linkState().replayedTrades, 1u);
  } else {
    // The fills are replayed inside the reconciliation: none came, and the leg waits for the user.
    EXPECT_TRUE(drain.trades().empty());
    EXPECT_EQ(worker->linkState().replayedTrades, 0u);
    const std::unique_ptr<FutureStrategy> s = strategyCopy(*worker, strategyId);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->legs[0].accumulate_quantity, 0);
  }
  EXPECT_EQ(worker->linkState().givenUp, 0u);
  EXPECT_FALSE(worker->sendPaused());
  EXPECT_FALSE(worker->dispatchFrozen());

  drain.detach();
}

// Each falsified broker view once against the paper CTP: the recovery books the counter's trades
// exactly once wherever the broker's lists still show them; and a batch left naked by the break is
// completed after a short outage and handed to the user after a long one. One process per case.
const MissedFillCase kMissedFillCases[] = {
    {"plain", nullptr, true},
    {"tradesListedTwice", [](FaultInjectionSwitches& s) { s.tradeDup = "*"; }, true},
    {"twoFailedOrderLists", [](FaultInjectionSwitches& s) { s.queryFail = 2; }, true},
    {"orderListHeldBack", [](FaultInjectionSwitches& s) { s.queryHang = 1; }, true},
    {"statusShownCancelled", [](FaultInjectionSwitches& s) { s.brokerStatus = "*:5"; }, true},
    {"orderReportsLostToo", [](FaultInjectionSwitches& s) { s.dropOrder = -1; }, true},
    {"tradedShownAsNone", [](FaultInjectionSwitches& s) { s.brokerTraded = "*:0"; }, false},
    {"orderHidden", [](FaultInjectionSwitches& s) { s.brokerHide = "*"; }, false},
    {"tradesHidden", [](FaultInjectionSwitches& s) { s.tradeHide = "*"; }, false},
    {"shownResting", [](FaultInjectionSwitches& s) { s.brokerOpen = "*"; }, false},
    {"nakedBatchShortOutage", nullptr, false, 0},
    {"nakedBatchLongOutage", nullptr, false, 150},
};

class TraderFrontBroken : public ::testing::TestWithParam<MissedFillCase> {};

TEST_P(TraderFrontBroken, AfterASpreadsFirstFillTheWorkerRecoversFromTheBrokersLists) { missedFillScenario(GetParam()); }

INSTANTIATE_TEST_SUITE_P(StrategyPaperEndToEnd, TraderFrontBroken, ::testing::ValuesIn(kMissedFillCases),
                         [](const ::testing::TestParamInfo<MissedFillCase>& info) { return info.param.name; });
