// The worker's persistence requests reach the program database: through the writer's thread when it
// runs, at once on the worker's thread when there is none; a request whose pooled object was released
// or reused writes nothing; the report write lands the order and trade rows; a strategy from outside
// the pool is written unchecked and said so in the operation log.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "backend/backend_test_dirs.h"
#include "backend/worker/ctp_account_worker.h"
#include "backend/worker/worker_persistence.h"
#include "db/async_db_writer.h"
#include "db/cached_statement.h"
#include "db/database_open.h"
#include "db/db_write_request.h"
#include "db/program_database.h"

namespace {

using namespace std::chrono_literals;

// Every test opens the shared program database on a file in its own directory and starts without a
// writer thread. Only the last test starts the writers.
struct Persistence : ::testing::Test {
  Persistence() {
    openBackendDatabase(programDatabase(), (dir.path() / "tamsilk.db").string(), "worker-persistence");
    installEngineWriteHandler();
    worker = std::make_unique<CTPAccountWorker>(nullptr, &programDatabase());
    worker->setEventSinkAttached(true);
  }
  ~Persistence() override {
    // The writers stop first, so that no queued request can still run while the worker's pools are
    // cleared or after the database is closed. The worker goes next, since it was given the
    // database's address, and the database is closed last.
    stopBackendDbWriter();
    stopUiDbWriter();
    worker->clearAll();
    worker.reset();
    programDatabase().close();
  }

  // Takes a slot from the worker's pool and fills in a one-leg strategy. The leg's id is ten times
  // the strategy's, so 7001 gets leg 70010. The slot stays taken until the test releases it or the
  // fixture clears the worker.
  FutureStrategy* pooledStrategy(int64_t id) {
    FutureStrategy* s = worker->strategyPool().acquire(id);
    s->id = id;
    std::strcpy(s->user_id, "U1");
    std::strcpy(s->account_id, "ACC1");
    std::strcpy(s->underlying, "rb2410");
    std::strcpy(s->strategy_name, "test");
    s->status = kStrategyNormal;
    s->sequence = 3;
    s->leg_count = 1;
    s->legs[0].id = id * 10;
    s->legs[0].strategy_id = id;
    std::strcpy(s->legs[0].user_id, "U1");
    std::strcpy(s->legs[0].account_id, "ACC1");
    std::strcpy(s->legs[0].contract, "rb2410");
    return s;
  }
  // Gives the first column of the first row, or -1 when no row matches, so a missing row cannot
  // pass for a status or a count of 0.
  int64_t scalar(const char* sql, int64_t arg) {
    ProgramDatabase& pdb = programDatabase();
    // The writer's thread may be using the same database. The lock is declared before the
    // statement, so the statement is destroyed while the lock is still held.
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st(pdb, sql);
    EXPECT_TRUE(st.ok()) << st.errorText();
    st.bind(1, arg);
    return st.step() == SQLITE_ROW ? st.int64(0) : -1;
  }
  // Empties the whole outbound queue even after a match, so a second call sees only what was sent
  // in between.
  bool operationLogContains(const char* text) {
    bool found = false;
    while (const StreamEvent* ev = worker->peekOutboundEvent()) {
      // In a code 900 event the text begins 24 bytes into the payload.
      if (ev->code == 900 && std::strstr(reinterpret_cast<const char*>(ev->payload) + 24, text)) found = true;
      worker->popOutboundEvent();
    }
    return found;
  }

  TestDir dir;
  std::unique_ptr<CTPAccountWorker> worker;
};

TEST_F(Persistence, WithoutAWriterEveryChangeIsWrittenAtOnce) {
  FutureStrategy* s = pooledStrategy(7001);
  // False means the request was not handed to a writer, not that it failed: the row can be read at
  // once.
  EXPECT_FALSE(enqueueStrategyWrite(worker.get(), s, kDbStrategyInsert)) << "no writer: written synchronously";
  EXPECT_EQ(scalar("SELECT status FROM future_strategy WHERE id = ?", 7001), kStrategyNormal);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM future_strategy_leg WHERE strategy_id = ?", 7001), 1);
  s->status = kStrategyClosed;
  enqueueStrategyWrite(worker.get(), s, kDbStrategyStatus);
  EXPECT_EQ(scalar("SELECT status FROM future_strategy WHERE id = ?", 7001), kStrategyClosed);
  postStrategyDelete(worker.get(), "U1", "ACC1", 7001);
  // The delete only marks the row, which is why it can still be selected by its id.
  EXPECT_EQ(scalar("SELECT is_deleted FROM future_strategy WHERE id = ?", 7001), 1);
}

TEST_F(Persistence, AReleasedOrReusedSlotMakesItsRequestsExpire) {
  FutureStrategy* s = pooledStrategy(7002);
  enqueueStrategyWrite(worker.get(), s, kDbStrategyInsert);
  s->status = kStrategyStopTriggered;
  // Built by hand and held back, so that the slot can change owners between making the request and
  // running it.
  DbWriteRequest pending = makeStrategyWrite(kDbStrategyStatus, *s, worker->dbPools());
  ASSERT_TRUE(worker->strategyPool().releaseById(7002));
  FutureStrategy* reused = pooledStrategy(7003);
  ASSERT_EQ(reused, s) << "the slot went to another strategy";
  // The slot is in use again, so a check for a live object alone would let the request through;
  // the changed generation is what expires it. The stop status was set only in memory, so row 7002
  // keeps the normal status from its insert.
  EXPECT_EQ(executeDbWriteRequest(programDatabase(), pending), DbWriteOutcome::Expired);
  EXPECT_EQ(scalar("SELECT status FROM future_strategy WHERE id = ?", 7002), kStrategyNormal) << "nothing written";
}

TEST_F(Persistence, AStrategyOutsideThePoolIsWrittenUncheckedAndSaidSo) {
  // A copy on the heap has the contents of a pooled strategy but an address outside the pool, so
  // there is no generation to check it against.
  auto outside = std::make_unique<FutureStrategy>(*pooledStrategy(7004));
  outside->id = 7005;
  // The leg must follow the copy's new id, or it would still point to strategy 7004.
  outside->legs[0].strategy_id = 7005;
  enqueueStrategyWrite(worker.get(), outside.get(), kDbStrategyInsert);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM future_strategy WHERE id = ?", 7005), 1);
  EXPECT_TRUE(operationLogContains("[ST-GEN-ZERO]"));
}

TEST_F(Persistence, TheReportWriteLandsOrderAndTradeRows) {
  FutureStrategy* s = pooledStrategy(7006);
  // The strategy's row has to exist first, because the last check reads a column that the report
  // write updates in it.
  enqueueStrategyWrite(worker.get(), s, kDbStrategyInsert);
  QKOrderData order;
  std::memset(&order, 0, sizeof order);
  std::strcpy(order.OrderRef, "1215000001");
  std::strcpy(order.OrderSysID, "SYS1");
  std::strcpy(order.InstrumentID, "rb2410");
  std::strcpy(order.ExchangeID, "SHFE");
  order.status = order_status::AllTraded;
  QKTradeData trade;
  std::memset(&trade, 0, sizeof trade);
  std::strcpy(trade.TradeID, "T1");
  // The trade names the same OrderSysID and exchange as the order above.
  std::strcpy(trade.OrderSysID, "SYS1");
  std::strcpy(trade.InstrumentID, "rb2410");
  std::strcpy(trade.ExchangeID, "SHFE");
  trade.Volume = 1;
  trade.Price = 3474;
  // Changed in memory only, with no strategy write after it, so the 1 read back below can only
  // have come with the report.
  s->accumulate_quantity = 1;
  postReportWrite(worker.get(), s, &s->legs[0], nullptr, nullptr, nullptr, &order, &trade);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM future_strategy_ctp_order WHERE strategy_id = ?", 7006), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM future_strategy_ctp_trade WHERE strategy_id = ?", 7006), 1);
  EXPECT_EQ(scalar("SELECT accumulate_quantity FROM future_strategy WHERE id = ?", 7006), 1)
      << "a trade carries the strategy's running state";
}

TEST_F(Persistence, WithTheWriterRunningRequestsAreTakenAndWrittenOnItsThread) {
  startAsyncDbWriters();
  // The fixture installed the handler before any writer existed; it is installed again now that
  // they run.
  installEngineWriteHandler();
  AsyncDBWriter* writer = g_async_db_writer.load();
  ASSERT_NE(writer, nullptr);
  FutureStrategy* s = pooledStrategy(7007);
  // True means the writer took the request, in contrast to the false returned without one.
  EXPECT_TRUE(enqueueStrategyWrite(worker.get(), s, kDbStrategyInsert));
  s->status = kStrategyStopTriggered;
  EXPECT_TRUE(enqueueStrategyWrite(worker.get(), s, kDbStrategyStatus));
  // The same status is queued twice: the repeat must be accepted too, and it leaves the same final
  // value.
  EXPECT_TRUE(enqueueStrategyWrite(worker.get(), s, kDbStrategyStatus));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Each pass takes and frees the database lock, which lets the writer in between reads. Until the
  // insert lands the query gives -1, which also keeps the loop waiting. The deadline turns a lost
  // request into a failed check instead of a hang.
  while (scalar("SELECT status FROM future_strategy WHERE id = ?", 7007) != kStrategyStopTriggered &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(scalar("SELECT status FROM future_strategy WHERE id = ?", 7007), kStrategyStopTriggered);
}

}  // namespace
