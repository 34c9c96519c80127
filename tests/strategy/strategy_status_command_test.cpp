// Command 403 through the worker's command handler: a strategy in memory takes the status (revision
// up), one outside memory gets its stored status (and is loaded when set running), a bad id or status
// is refused.

#include "strategy_engine_fixture.h"

#include <future>

#include "backend/backend_query_db.h"
#include "db/strategy_data.h"
#include "shared/runtime/fixed_object_pool.h"
#include "support/poll_for.h"

namespace {

// Passes command 403 directly to the worker's handler and reads the response back from the worker.
// A strategy in memory is changed at once; for one that is not, the answer shows whether only the
// stored status changed or a load was also queued. Queued loads run on the database-query thread,
// and their answers take effect only when the test drains the worker's inbound queue, which lets
// the second test fix the order of events.
struct StatusCommand : EngineFixture {
  QKResponse send(const char* idText, int32_t status) {
    auto c = std::make_unique<QKCommand>();
    std::memset(c.get(), 0, sizeof(QKCommand));
    c->code = 403;
    c->requestId = 4031;
    copyFixedText(c->accountId, id.c_str());
    copyFixedText(c->idText, idText);
    // For this command the direction field carries the new status.
    c->direction = status;
    FixedObjectPool none(1, 8);
    worker->onCommand(*c, none);
    // Zeroed so that a missing response also fails the request id check below.
    QKResponse r{};
    EXPECT_TRUE(worker->readResponse(r));
    EXPECT_EQ(r.requestId, 4031);
    return r;
  }
};

TEST_F(StatusCommand, TheStatusGoesToTheStrategyInMemoryOrToItsRowOnly) {
  worker->setEventSinkAttached(true);
  FutureStrategy* s = strategy({{"rb2410", 1, 1}});
  const int32_t revision = s->revision;
  QKResponse r = send(std::to_string(s->id).c_str(), kStrategyStopTriggered);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(s->status, kStrategyStopTriggered);
  EXPECT_EQ(s->revision, revision + 1);

  // For the id outside memory, closing needs no load and succeeds, while setting it running
  // reports 2008 when the load cannot be queued, although the status is saved. "12x" shows that
  // the whole id text must be numeric, and status 7 is refused even with a valid id.
  const struct {
    const char* idText;
    int32_t status;
    int32_t result;
    const char* message;
  } cases[] = {
      {"987654", kStrategyClosed, 0, "strategy not in memory, db only"},
      {"987654", kStrategyNormal, 2008, "状态已保存，但装载队列忙，请重启后生效"},
      {"abc", kStrategyClosed, 1009, "策略编号无效"},
      {"12x", kStrategyClosed, 1009, "策略编号无效"},
      {"-5", kStrategyClosed, 1009, "策略编号无效"},
      {"987654", 7, 1009, "策略状态无效"},
  };
  for (const auto& k : cases) {
    r = send(k.idText, k.status);
    EXPECT_EQ(r.result, k.result) << k.idText << " " << k.status;
    EXPECT_STREQ(r.message, k.message) << k.idText << " " << k.status;
  }
  EXPECT_EQ(tools().findStrategy(987654), nullptr) << "nothing enters memory";
}

TEST_F(StatusCommand, SetRunningAStoredStrategyLoadsItWithTheNewStatusEvenWhenTheLoadReadsTheOldRow) {
  FutureStrategy row{};
  row.id = 8801;
  row.sequence = 8801;
  copyFixedText(row.user_id, "u1");
  copyFixedText(row.account_id, id.c_str());
  copyFixedText(row.underlying, "rb2410");
  row.status = kStrategyStopTriggered;
  row.leg_count = 1;
  // Initialised before the leg's fields are filled in, so that the values below are the ones
  // stored.
  initStrategyLeg(&row.legs[0]);
  row.legs[0].id = 88011;
  row.legs[0].strategy_id = 8801;
  copyFixedText(row.legs[0].user_id, "u1");
  copyFixedText(row.legs[0].account_id, id.c_str());
  copyFixedText(row.legs[0].contract, "rb2410");
  row.legs[0].multiplier = 10;
  row.legs[0].mintick = 1;
  row.legs[0].num = 1;
  row.legs[0].direction = 1;
  ASSERT_EQ(insertStrategy(programDatabase(), row), 0);

  // The database-query thread is held busy, so the loads wait behind the status writes.
  ensureBackendQueryDB();
  std::promise<void> release;
  // A shared future can be copied into the task, which then holds its own handle on the signal.
  std::shared_future<void> released = release.get_future().share();
  ASSERT_TRUE(submitBackendQuery(0, [released] { released.wait(); }));

  QKResponse r = send("8801", kStrategyNormal);
  EXPECT_EQ(r.result, 0);
  EXPECT_STREQ(r.message, "已受理，正在装载策略");
  // The first load is still stuck behind the blocking task, so this repeat is sure to find it
  // pending.
  r = send("8801", kStrategyNormal);
  EXPECT_EQ(r.result, 2006) << "one load per id";
  EXPECT_STREQ(r.message, "策略装载中，请稍候重试");
  r = send("8802", kStrategyNormal);
  EXPECT_EQ(r.result, 0) << "an id the database lacks is accepted too";
  // The load reads the row before the writer's thread stored the new status.
  programDatabase().db.execDML(("UPDATE future_strategy SET status = 2 WHERE id = 8801 AND account_id = '" + id + "'").c_str());
  // Released only after the row is back at its old status, so the load is bound to read that one.
  release.set_value();

  uint32_t answers = 0;
  // Answers may arrive over several drains, so the counts are added up. Two are expected, for 8801
  // and 8802; the refused repeat queued no load.
  const bool answered = pollFor([&] { return (answers += worker->drainInbound(8)) >= 2; });
  // Shut down before the assertion, which would otherwise leave the test with the query thread
  // still running.
  destroyBackendQueryDB();
  ASSERT_TRUE(answered);
  EXPECT_EQ(answers, 2u);
  FutureStrategy* s = tools().findStrategy(8801);
  ASSERT_NE(s, nullptr) << "loaded into the running worker";
  EXPECT_EQ(s->status, kStrategyNormal) << "the commanded status, not the row's old one";
  EXPECT_EQ(s->leg_count, 1);
  EXPECT_FALSE(worker->strategyLoadPending(8801));
  EXPECT_EQ(tools().findStrategy(8802), nullptr);
  // The pending mark is cleared even when no row was found; left set, it would make later attempts
  // for that id answer 2006.
  EXPECT_FALSE(worker->strategyLoadPending(8802));
  r = send("8801", kStrategyStopTriggered);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(s->status, kStrategyStopTriggered) << "now in memory";
}

}  // namespace
