// The simulated books started afresh: the strategies of the old books keep what the user defined
// (legs, plans, stops, rules, names, copy-trading links) and lose what the old books made of them
// (lots, costs, results, stop prices reached, fill counters); the trigger lines still live go, their
// orders having gone with the old books; and the order history of the account's strategies (trades,
// orders, leg orders, batches) goes with the books it was made on, and so do the stored results of
// the strategies the worker no longer holds (those closed on the old books: the performance report,
// the strategy list, the auto-trades' totals and the spread makers' statistics show nothing of books
// that are gone). Set-up, before the broker's baseline and before the auto-trades are read.

#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_persistence.h"
#include "core/strategy_trigger_line.h"
#include "db/account_strategy_results.h"
#include "db/async_db_writer.h"
#include "db/cppsqlite3.h"
#include "db/db_write_record.h"
#include "db/strategy_order_data.h"
#include "shared/records/ctp_account.h"
#include "shared/strategy_model/future_strategy.h"
#include "strategy/strategy_engine.h"

namespace {

bool heldSomething(const FutureStrategy& s) {
  if (s.accumulate_quantity != 0 || s.accumulate_amount != 0 || s.offset_gain_loss != 0 ||
      s.accumulate_commission != 0 || s.final_gain_loss != 0 || s.followFills[0] != 0 || s.followFills[1] != 0)
    return true;
  for (int i = 0; i < s.leg_count && i < kStrategyMaxLegs; ++i)
    if (s.legs[i].accumulate_quantity != 0 || s.legs[i].accumulate_amount != 0) return true;
  return false;
}

void clearLegBooks(FutureStrategyLeg& l) {
  l.hold_average_cost_price = l.hold_offset_gain_loss = l.hold_accumulate_amount = l.hold_accumulate_commission = 0;
  l.hold_begin_time = 0;
  l.accumulate_quantity = 0;
  l.accumulate_amount = l.accumulate_commission = l.last_open_trade_price = 0;
  l.average_cost_price = l.offset_gain_loss = l.trail_stop_gain_loss = 0;
  l.final_close_price = l.final_gain_loss = 0;
  l.final_close_time = 0;
}

void clearStrategyBooks(FutureStrategy& s) {
  s.direction = 0;
  s.hold_average_cost_price = s.hold_offset_gain_loss = s.hold_accumulate_amount = s.hold_accumulate_commission = 0;
  s.hold_begin_time = 0;
  s.accumulate_quantity = 0;
  s.average_cost_price = s.offset_gain_loss = s.trail_stop_gain_loss = 0;
  s.accumulate_amount = s.accumulate_commission = s.last_open_trade_price = 0;
  s.final_close_price = s.final_gain_loss = 0;  // a removed leg's result adds to it
  s.profitStepsTaken = 0;
  s.actual_init_stop_price = s.actual_trail_stop_price = s.increase_cost_price = 0;
  s.hhv_price = -999999;
  s.llv_price = 999999;
  s.stop_trigger_time = 0;
  s.closeIntent = 0;
  s.followFills[0] = s.followFills[1] = 0;
  // A stop under way or an order error belonged to the old books.
  if (s.status == kStrategyStopTriggered || s.status == kStrategyStopSent || s.status == kStrategyOrderError)
    s.status = kStrategyNormal;
  for (int i = 0; i < s.leg_count && i < kStrategyMaxLegs; ++i) clearLegBooks(s.legs[i]);
}

bool liveLine(const StrategyTriggerLine& l) { return l.status != 3 && l.status != 4 && l.status != 5; }

// Deletes the account's strategy order history and clears its strategies' stored results on the
// engine writer, after every write already on its way there (an old trade or close still queued
// lands before them, not after), and waits for it: once the account takes commands no history query,
// report or claim of offline trades reads the old books. Without a writer that takes it, the job runs
// here. What could not be cleared, for the user; empty when done.
std::string clearOldBooks(CTPAccountWorker& worker) {
  ProgramDatabase* db = worker.database();
  const CTPAccount* account = worker.account();
  if (db == nullptr || account == nullptr) return {};
  const std::string user(account->user_id, strnlen(account->user_id, sizeof account->user_id));
  const std::string id(account->id, strnlen(account->id, sizeof account->id));
  auto done = std::make_shared<std::promise<std::string>>();
  std::future<std::string> outcome = done->get_future();
  auto job = [db, user, id, done] {
    auto failure = [](const CppSQLite3Exception& e) {
      const std::string message = e.errorMessage();
      return message.empty() ? std::string("数据库错误") : message;
    };
    std::string outcome;
    try {
      deleteAccountStrategyOrderHistory(*db, user.c_str(), id.c_str());
    } catch (const CppSQLite3Exception& e) {
      outcome = "模拟回测旧账簿的策略委托/成交记录未能清除, 图表与历史窗口仍会显示它们: " + failure(e);
    }
    try {
      clearAccountStrategyResults(*db, user.c_str(), id.c_str());
    } catch (const CppSQLite3Exception& e) {
      if (!outcome.empty()) outcome += "; ";
      outcome += "模拟回测旧账簿的策略盈亏未能清零, 策略绩效报告与策略列表仍会显示它们: " + failure(e);
    }
    done->set_value(outcome);
  };
  AsyncDBWriter* writer = g_async_db_writer.load(std::memory_order_acquire);
  if (writer == nullptr || !writer->tryPostTask(job)) job();
  return outcome.get();
}

}  // namespace

int StrategyEngineHooks::startStrategiesAfresh(CTPAccountWorker& worker) {
  auto& strategies = worker.strategyPool();
  int changed = 0;
  tools_.forgetFeesAwaitingRates();
  strategies.forEachLive([&](FutureStrategy& s) {
    if (strategies.find(s.id) != &s || !heldSomething(s)) return;
    clearStrategyBooks(s);
    enqueueStrategyWrite(&worker, &s, kDbStrategyActualPrice);
    for (int i = 0; i < s.leg_count && i < kStrategyMaxLegs; ++i) enqueueStrategyLegWrite(&worker, &s, &s.legs[i]);
    ++changed;
  });
  auto& lines = worker.triggerLinePool();
  std::vector<int64_t> live;
  lines.forEachLive([&](StrategyTriggerLine& l) {
    if (lines.find(l.id) == &l && liveLine(l)) live.push_back(l.id);
  });
  for (int64_t id : live) tools_.deleteTriggerLine(id);
  const std::string failure = clearOldBooks(worker);
  if (!failure.empty()) worker.writeOperationLog(nullptr, nullptr, 3, failure.c_str());
  return changed;
}
