// The worker's periodic work on a controllable clock: the stages' schedules and timer, the
// session-close reminder, the leg-order time-outs and the recycling of final trigger lines.

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "backend/worker/leg_order_working.h"
#include "backend/worker/order_state_machines.h"
#include "backend/worker/worker_events.h"
#include "core/china_time.h"
#include "db/node_option.h"
#include "shared/runtime/fixed_object_pool.h"
#include "strategy_engine_fixture.h"
#include "support/poll_for.h"
#include "support/node_option_field.h"

namespace {

// Runs the worker by hand on the test's own thread: a test moves one of the two clock globals,
// calls a single check or a whole periodic pass, then looks at order states, pool slots, the
// recording trader or the events the worker queued. The fixture installs functions that read the
// globals at each call, so moving a clock needs no second installation. The event helpers all
// drain one outbound queue, so whichever is called first takes what has come since the last drain.
// The position requery test also starts a query thread, and therefore polls for results.
int64_t g_steadyMs = 1'000'000;
int64_t g_wallSeconds = 0;
int64_t steadyClock() { return g_steadyMs; }
int64_t periodicWallClock() { return g_wallSeconds; }

// The offset is eight hours in seconds and the month is fixed to December 2026, so chinaTime(15,
// 10, 0) is 10:00 on the 15th. The days used here, 15 to 17, are all weekdays.
int64_t chinaTime(int day, int hour, int minute, int second = 0) {
  return makeTimeAtZone(2026, 12, day, hour, minute, second, 8 * 3600);
}

struct PeriodicWork : EngineFixture {
  PeriodicWork() {
    // Both globals outlive a test and are moved by the tests, so they are set again here;
    // otherwise results would depend on which test ran before.
    g_steadyMs = 1'000'000;
    g_wallSeconds = chinaTime(15, 10, 0);
    worker->setSteadyClockForTest(&steadyClock);
    worker->setClockForTest(&periodicWallClock);
    worker->setEventSinkAttached(true);
    // The options are published for the whole process. The copy taken here lets the destructor put
    // back whatever a test changed.
    saved = nodeOption();
  }
  ~PeriodicWork() override { publishNodeOption(saved); }

  // Codes of the coded events since the last call, and the texts of the log events among them.
  std::vector<StreamEvent> events() {
    std::vector<StreamEvent> out;
    // The event is copied before it is popped, as the pointer refers to the queue's own entry.
    // Events of another type are popped as well and are lost to later calls.
    while (const StreamEvent* ev = worker->peekOutboundEvent()) {
      if (ev->type == 4) out.push_back(*ev);
      worker->popOutboundEvent();
    }
    return out;
  }
  std::string logText() {
    std::string text;
    for (const StreamEvent& ev : events())
      if (ev.code == 900) {
        QKLogEventRecord r;
        std::memcpy(&r, ev.payload, sizeof r);
        // Ends the text within its array even when the message fills it, so the append below can't
        // run past the record.
        r.text[sizeof r.text - 1] = '\0';
        text += r.text;
        text += '\n';
      }
    return text;
  }
  // The log events since the last call: their level and text.
  std::vector<std::pair<int, std::string>> logLines() {
    std::vector<std::pair<int, std::string>> lines;
    for (const StreamEvent& ev : events())
      if (ev.code == 900) {
        QKLogEventRecord r;
        std::memcpy(&r, ev.payload, sizeof r);
        r.text[sizeof r.text - 1] = '\0';
        lines.emplace_back(r.level, r.text);
      }
    return lines;
  }
  // Returns the close times in queue order, written as hour and minute digits (1015 is 10:15).
  // Each payload is checked on the way: the minutes set in the options, the close, then the
  // account id as text.
  std::vector<int> reminders() {
    std::vector<int> closes;
    for (const StreamEvent& ev : events())
      if (ev.code == 901) {
        int32_t v[2];
        std::memcpy(v, ev.payload, sizeof v);
        EXPECT_EQ(v[0], nodeOption().m_forbid_open_minutes_before_close);
        // The id starts behind the two 4-byte integers, hence offset 8.
        EXPECT_STREQ(reinterpret_cast<const char*>(ev.payload + 8), id.c_str());
        closes.push_back(v[1]);
      }
    return closes;
  }

  // A leg order of the strategy's first leg resting at the exchange.
  StrategyBatchLegOrder* restingLeg(FutureStrategy* s, int64_t legId, int priceMode = 1) {
    // The batch and its leg are placed straight into the worker's pools under the same number,
    // without any sending. Each call within a test therefore needs a legId of its own, and the
    // strategy must have at least one leg.
    StrategyBatchOrder* b = worker->batchPool().acquire(legId);
    b->id = legId;
    b->pStrategy = s;
    StrategyBatchLegOrder* l = worker->legOrderPool().acquire(legId);
    l->id = legId;
    l->pBatchOrder = b;
    l->leg = &s->legs[0];
    copyFixedText(l->leg->account_id, id.c_str());
    l->state = kLegAccepted;
    l->priceMode = priceMode;
    l->direction = 1;
    l->origin_volume = 2;
    l->price = 3500;
    copyFixedText(l->order_sys_id, ("SYS" + std::to_string(legId)).c_str());
    b->legOrders[b->legOrderCount++] = l;
    LegOrderTimes t{};
    // The wait counts from this moment, so a test's clock steps are measured from the call that
    // made the order.
    t.acceptedMs = g_steadyMs;
    setLegOrderTimes(*l, t);
    return l;
  }

  NodeOption saved;
};

TEST_F(PeriodicWork, ALegOrderRestingPastItsWaitIsCancelledOnceAndThenOnlyWatched) {
  setNodeOptionField(&NodeOption::m_ctp_batch_order_cancel_timeout_millsecond, 1000);
  setNodeOptionField(&NodeOption::m_follow_cancel_timeout_millsecond, 300);
  FutureStrategy* user = strategy({{"rb2410", 1, 1}});
  FutureStrategy* follower = strategy({{"rb2410", 1, 1}});
  // A source strategy id other than zero is what makes this strategy a follower copy, so its order
  // gets the 300 ms wait instead of the 1000 ms one.
  follower->follow_source_strategy_id = 77;
  StrategyBatchLegOrder* own = restingLeg(user, 501);
  StrategyBatchLegOrder* copy = restingLeg(follower, 502);

  g_steadyMs += 301;
  worker->checkLegOrderTimeout(own);
  worker->checkLegOrderTimeout(copy);
  EXPECT_EQ(own->state, kLegAccepted) << "301 ms is inside the cancel wait";
  EXPECT_EQ(copy->state, kLegCancelling) << "a follower copy waits the copy-trading wait only";

  // Brings the total to exactly 1000 ms. The order must rest longer than the wait, so only the
  // next millisecond, 1001, cancels it.
  g_steadyMs += 1000 - 301;
  worker->checkLegOrderTimeout(own);
  EXPECT_EQ(own->state, kLegAccepted) << "exactly the wait: not yet";
  g_steadyMs += 1;
  worker->checkLegOrderTimeout(own);
  EXPECT_EQ(own->state, kLegCancelling);
  EXPECT_EQ(legOrderTimes(*own).cancelSentMs, g_steadyMs);
  // A repeated check at the same clock value must not queue a second cancel. After the dispatch
  // the trader holds SYS502 first, because the copy timed out at 301 ms and the user's order at
  // 1001 ms.
  worker->checkLegOrderTimeout(own);
  worker->dispatchSendQueues();
  EXPECT_EQ(trader->cancels, (std::vector<std::string>{"SYS502", "SYS501"})) << "each cancelled once";
  // Said in the operation log the trader reads (not a debug line), naming the order and its strategy.
  int said = 0;
  for (const auto& [level, text] : logLines()) {
    if (text.find("超时撤单 rb2410 买挂单 2手@3500") == std::string::npos) continue;
    EXPECT_EQ(level, 1) << text;
    // The space after the strategy id closes the number, so id 1 would not match a line about id
    // 12.
    if (text.find("报单[SYS501] 腿单[501] 策略[" + std::to_string(user->id) + " ") != std::string::npos) ++said;
  }
  EXPECT_EQ(said, 1) << "the time-out cancel of leg order 501 is said once, naming it";

  // Without an answer to the cancel for longer than the wait: reported at the 1st, 2nd, 4th, 8th stall.
  g_steadyMs += 1001;
  // The clock stands still here: each check past the wait counts as one stall, giving eight stalls
  // but only four reports, the last of them with n=8.
  for (int i = 0; i < 8; ++i) worker->checkLegOrderTimeout(own);
  EXPECT_EQ(worker->legOrderStalls(), 8u);
  const std::string lines = logText();
  int reported = 0;
  for (std::size_t at = lines.find("卡滞超过1000ms(无回报)"); at != std::string::npos;
       at = lines.find("卡滞超过1000ms(无回报)", at + 1))
    ++reported;
  EXPECT_EQ(reported, 4);
  EXPECT_NE(lines.find("腿单[501] "), std::string::npos);
  EXPECT_NE(lines.find("(n=8)"), std::string::npos);
  EXPECT_EQ(trader->cancels.size(), 2u) << "a stalled leg order is not cancelled again";
}

TEST_F(PeriodicWork, OwnPriceOrdersOfAnAutoTradeRestTenTicksAndAUsersForEver) {
  FutureStrategy* autoTrade = strategy({{"rb2410", 1, 1}});
  autoTrade->strategy_type = 1;
  FutureStrategy* user = strategy({{"rb2410", 1, 1}});
  StrategyBatchLegOrder* a = restingLeg(autoTrade, 601, 2);
  StrategyBatchLegOrder* u = restingLeg(user, 602, 2);
  ContractTradeInfo* rb = info("rb2410");
  rb->routedTickCount = 0;
  // A full hour passes with no tick counted, which shows that elapsed time plays no part for this
  // price mode.
  g_steadyMs += 3'600'000;
  rb->routedTickCount = 9;
  worker->checkLegOrderTimeout(a);
  EXPECT_EQ(a->state, kLegAccepted) << "nine ticks, whatever the time";
  rb->routedTickCount = 10;
  worker->checkLegOrderTimeout(a);
  EXPECT_EQ(a->state, kLegCancelling);
  rb->routedTickCount = 1000;
  worker->checkLegOrderTimeout(u);
  EXPECT_EQ(u->state, kLegAccepted) << "a user's own-price order is never cancelled here";

  // A leg order without its exchange id is not cancelled and says why.
  StrategyBatchLegOrder* blind = restingLeg(user, 603);
  // This order has the default price mode 1, so the time wait applies to it; the missing exchange
  // id is what stops the cancel.
  blind->order_sys_id[0] = '\0';
  g_steadyMs += 5000;
  worker->checkLegOrderTimeout(blind);
  EXPECT_EQ(blind->state, kLegAccepted);
  EXPECT_EQ(worker->lastCancelError(), "撤单失败: 无 OrderSysID(交易所未受理?) leg=603");
}

TEST_F(PeriodicWork, FinalTriggerLinesGoMoreThanSixtySecondsAfterTheyFinished) {
  const int64_t now = g_wallSeconds;
  auto line = [&](int64_t lineId, int32_t status, int64_t finishedAt) {
    StrategyTriggerLine* l = worker->triggerLinePool().acquire(lineId);
    l->id = lineId;
    l->status = status;
    l->finishedTime = static_cast<int32_t>(finishedAt);
    return l;
  };
  line(1, 4, now - 60);
  line(2, 4, now - 61);
  line(3, 0, now - 600);  // active
  // Taken literally, a finish time of 0 would be far more than 60 s back. It counts as "not
  // known", and the line stays through both runs.
  line(4, 2, 0);          // final, no finish time
  EXPECT_EQ(worker->recycleFinalTriggerLines(now), 1);
  EXPECT_NE(worker->triggerLinePool().find(1), nullptr) << "exactly 60 s back: kept";
  EXPECT_EQ(worker->triggerLinePool().find(2), nullptr);
  EXPECT_NE(worker->triggerLinePool().find(3), nullptr);
  EXPECT_NE(worker->triggerLinePool().find(4), nullptr);
  EXPECT_EQ(worker->recycleFinalTriggerLines(now + 1), 1) << "the first run at 61 s deletes it";
  EXPECT_EQ(worker->triggerLinePool().find(1), nullptr);
}

// Counts the engine steps and makes the strategy scan take 3 ms of the steady clock.
struct CountingHooks : WorkerEngineHooks {
  // Indexed by the step number, so the array must reach past the highest step constant.
  int steps[9] = {};
  void onPeriodicStep(CTPAccountWorker&, int step, int64_t) override {
    ++steps[step];
    // Moving the clock inside this one stage gives it 3,000,000 ns per pass while the others take
    // no time, so the longest stage is known in advance.
    if (step == kStepStrategyScan) g_steadyMs += 3;
  }
};

TEST_F(PeriodicWork, StagesRunOnTheirSchedulesAndTheTimerNamesTheLongest) {
  CountingHooks hooks;
  worker->setEngineHooks(&hooks);
  for (int i = 0; i < 6000; ++i) worker->runPeriodicWork(g_steadyMs);
  EXPECT_EQ(hooks.steps[kStepStrategyScan], 6000);
  EXPECT_EQ(hooks.steps[kStepTriggerScan], 6000);
  EXPECT_EQ(hooks.steps[kStepMdReadiness], 6000);
  EXPECT_EQ(hooks.steps[kStepRouteRebuild], 24) << "every 250th call";
  EXPECT_EQ(hooks.steps[kStepHousekeeping], 24);
  EXPECT_EQ(hooks.steps[kStepLegExpiry], 1) << "every 6000th call";
  EXPECT_EQ(hooks.steps[kStepCombinationTasks], 0) << "a futures account has no combination tasks";
  EXPECT_EQ(hooks.steps[kStepMinuteSaves], 1) << "the wall clock stood still: one minute";
  g_wallSeconds += 59;
  worker->runPeriodicWork(g_steadyMs);
  EXPECT_EQ(hooks.steps[kStepMinuteSaves], 1) << "10:00:59 is still the same minute";
  g_wallSeconds += 1;
  worker->runPeriodicWork(g_steadyMs);
  EXPECT_EQ(hooks.steps[kStepMinuteSaves], 2) << "10:01:00 is the next";
  worker->runPeriodicWork(g_steadyMs);
  EXPECT_EQ(hooks.steps[kStepMinuteSaves], 2) << "two calls within the same minute save once";

  // The 6000 passes of the loop and the three single ones around the minute change.
  EXPECT_EQ(worker->substageCount(kStageStrategyScan), 6003u);
  EXPECT_EQ(worker->substageTotalNs(kStageStrategyScan), uint64_t{6003} * 3'000'000);
  EXPECT_EQ(worker->substageCount(kStageBitmapRebuild), 2u * 6003u) << "marked twice a call";
  EXPECT_EQ(worker->longestStage(), kStageStrategyScan);
  EXPECT_EQ(worker->longestStageNs(), 3'000'000u);
  EXPECT_EQ(worker->substage(), 0) << "timing ends with the pass";
  // The hooks object is local to this test, so the worker must be pointed back at the fixture's
  // engine before it goes out of scope.
  worker->setEngineHooks(engine.get());
}

TEST_F(PeriodicWork, SessionCloseRemindersComeOncePerCloseAndTradingDay) {
  setNodeOptionField(&NodeOption::m_forbid_open_minutes_before_close, 5);
  info("rb2410")->nightClose = 2300;
  strategy({{"IF2406", 1, 1}});
  // Within five minutes of 10:15, so the silence comes from the contract's sessions and not from
  // the time. This has to run before the rb2410 strategy is added, which does have that break.
  g_wallSeconds = chinaTime(15, 10, 10, 30);
  worker->remindSessionClose();
  EXPECT_EQ(reminders(), std::vector<int>{}) << "a CFFEX contract has no 10:15 break";

  strategy({{"rb2410", 1, 1}});
  const struct {
    int day, hour, minute;
    std::vector<int> closes;
  } cases[] = {
      {15, 10, 10, {1015}}, {15, 10, 12, {}},   {15, 11, 25, {1130}}, {15, 14, 54, {}},
      {15, 14, 55, {1500}}, {15, 14, 59, {}},   {15, 22, 55, {2300}}, {16, 10, 11, {1015}},
      {16, 14, 56, {1500}}, {16, 14, 57, {}},
  };
  // The rows depend on their order: 10:12 is silent because 10:10 already gave the 10:15 reminder,
  // while 14:54 is silent because it is six minutes before the close. On the 16th the same closes
  // are announced afresh.
  for (const auto& c : cases) {
    g_wallSeconds = chinaTime(c.day, c.hour, c.minute);
    worker->remindSessionClose();
    EXPECT_EQ(reminders(), c.closes) << c.day << " " << c.hour << ":" << c.minute;
  }

  setNodeOptionField(&NodeOption::m_forbid_open_minutes_before_close, 0);
  // A day without earlier reminders, so the empty result can only come from the zero setting.
  g_wallSeconds = chinaTime(17, 14, 55);
  worker->remindSessionClose();
  EXPECT_EQ(reminders(), std::vector<int>{}) << "no minutes set: no reminders";
}

}  // namespace

TEST_F(PeriodicWork, PositionsAreRequeriedOnRequestOneAtATimeAfterTradesAndTheRepublishCommand) {
  // The broker holds the position queries until the test answers them.
  std::mutex held;
  std::vector<int> waiting;
  // Notes the request id and returns without answering, which keeps the query in flight until the
  // test calls answer. The lock is needed because queries run on another thread.
  trader->reply = [&](const std::string& method, const std::string&, int requestId) {
    std::lock_guard<std::mutex> lock(held);
    if (method == "positions") waiting.push_back(requestId);
  };
  const auto asked = [&] { return trader->sentOf("positions").size(); };
  const auto answer = [&](int volume) {
    // The broker records a query before it holds it: wait for the hold as well.
    int requestId = 0;
    const bool holding = pollFor([&] {
      std::lock_guard<std::mutex> lock(held);
      if (waiting.empty()) return false;
      requestId = waiting.front();
      waiting.erase(waiting.begin());
      return true;
    });
    // Gives up when no query arrives in time, so the caller's assertion fails instead of the test
    // hanging.
    if (!holding) return false;
    QKPositionData row;
    std::memset(&row, 0, sizeof row);
    copyFixedText(row.InstrumentID, "rb2410");
    row.position = volume;
    // Called after the lock has been released; the last argument marks this row as the end of the
    // answer.
    trader->onQueryPosition(&row, requestId, true);
    return true;
  };
  worker->setQueryThreadForTest(std::make_unique<AccountQueryThread>(fastQueryTiming()));

  for (int i = 0; i < 3; ++i) worker->runPeriodicWork(g_steadyMs);
  EXPECT_EQ(asked(), 0u) << "nothing asked for, nothing queried";

  // Two trades before a pass ask for one requery.
  FixedObjectPool none(1, 8);
  for (int volume : {1, 2}) {
    QKTradeData t;
    std::memset(&t, 0, sizeof t);
    copyFixedText(t.InstrumentID, "rb2410");
    copyFixedText(t.ExchangeID, "SHFE");
    t.Volume = volume;
    t.Price = 3500;
    worker->onTrade(t, none);
  }
  EXPECT_TRUE(worker->positionRequeryRequested());
  worker->runPeriodicWork(g_steadyMs);
  EXPECT_FALSE(worker->positionRequeryRequested()) << "the request is taken";
  // The pass only starts the query; the thread sends it later, so the count is polled.
  ASSERT_TRUE(pollFor([&] { return asked() == 1; }));

  // While it is in flight a new request waits; the republish command asks for one more too.
  worker->requestPositionRequery();
  worker->runPeriodicWork(g_steadyMs);
  auto c = std::make_unique<QKCommand>();
  std::memset(c.get(), 0, sizeof(QKCommand));
  c->code = 330;
  copyFixedText(c->accountId, id.c_str());
  worker->onCommand(*c, none);
  // These passes must neither send a second query nor drop the request that is waiting.
  for (int i = 0; i < 5; ++i) worker->runPeriodicWork(g_steadyMs);
  EXPECT_TRUE(worker->positionRequeryRequested()) << "kept until the running requery ends";
  EXPECT_EQ(asked(), 1u);

  ASSERT_TRUE(answer(5));
  // The next pass can take the waiting request only once the first requery has ended; without this
  // wait it might leave the request pending and the check after it would fail.
  ASSERT_TRUE(pollFor([&] { return !worker->positionRequeryInFlight(); }));
  ASSERT_EQ(worker->brokerPositions().size(), 1u);
  EXPECT_EQ(worker->brokerPositions()[0].position, 5) << "the answer replaced the stored rows";
  worker->runPeriodicWork(g_steadyMs);
  EXPECT_FALSE(worker->positionRequeryRequested());
  ASSERT_TRUE(pollFor([&] { return asked() == 2; })) << "one more, for both requests";
  ASSERT_TRUE(answer(7));
  ASSERT_TRUE(pollFor([&] { return !worker->positionRequeryInFlight(); }));
  // Further passes show that the direct request and the command were merged: no third query
  // follows.
  for (int i = 0; i < 3; ++i) worker->runPeriodicWork(g_steadyMs);
  EXPECT_EQ(asked(), 2u);
  EXPECT_EQ(worker->brokerPositions()[0].position, 7);
}
