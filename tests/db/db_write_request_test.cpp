/*
 * Runs database write requests against a scratch database and reads the rows back. A request is
 * built from objects that a worker owns, stamped with the generation of the pool slot they lie in,
 * and later executed directly or by a writer thread. Between those two steps the tests change the
 * object or its slot, since a request must write the values of its posting and must expire once
 * the slot has been reused. The last tests cover the poster's side, which writes a request itself
 * when no writer accepts it.
 */
#include "db_data_fixture.h"

#include "db/async_db_writer.h"
#include "db/db_write_request.h"
#include "db/rate_and_maker_data.h"
#include "db/strategy_data.h"
#include "db/strategy_order_event.h"
#include "db/trigger_line_data.h"

#include <atomic>
#include <memory>

namespace {

// A worker's pools as the writer sees them: slot arrays with free flags and generations.
struct FakeWorker {
    static constexpr int kSlots = 4;
    std::unique_ptr<FutureStrategy[]> strategies{new FutureStrategy[kSlots]};
    std::unique_ptr<StrategyTriggerLine[]> lines{new StrategyTriggerLine[kSlots]};
    std::unique_ptr<StrategyBatchOrder[]> batches{new StrategyBatchOrder[kSlots]};
    std::unique_ptr<StrategyBatchLegOrder[]> legOrders{new StrategyBatchLegOrder[kSlots]};
    // The first index is the pool, in the order of the view calls below: 0 strategies, 1 trigger
    // lines, 2 batch orders, 3 leg orders. The second is the slot, so generations[0][1] belongs to
    // strategies[1].
    std::atomic<uint8_t> freeFlags[4][kSlots] = {};
    std::atomic<int32_t> generations[4][kSlots] = {};
    // Holds raw pointers into the arrays above, so the worker has to stay in place and outlive the
    // requests made from it.
    DbWorkerPools pools;

    FakeWorker() {
        auto view = [&](int k, const void* slots, size_t size) {
            return DbPoolView{slots, size, kSlots, freeFlags[k], generations[k]};
        };
        pools.strategies = view(0, strategies.get(), sizeof(FutureStrategy));
        pools.triggerLines = view(1, lines.get(), sizeof(StrategyTriggerLine));
        pools.batchOrders = view(2, batches.get(), sizeof(StrategyBatchOrder));
        pools.legOrders = view(3, legOrders.get(), sizeof(StrategyBatchLegOrder));
        // Starts at 1 because a stamp of 0 stands for an object outside the pools and would switch
        // the check off.
        for (auto& pool : generations)
            for (auto& g : pool) g = 1;
    }
};

// Resets the strategy and gives it two legs. Leg ids are id * 10 + i, so strategy 100 has legs
// 1000 and 1001 and strategy 101 has 1010 and 1011, without a clash.
void fillStrategy(FutureStrategy& s, int64_t id) {
    s = FutureStrategy{};
    s.id = id;
    setText(s.user_id, "u1");
    setText(s.account_id, "A1");
    s.status = 1;
    s.leg_count = 2;
    for (int i = 0; i < 2; ++i) {
        initStrategyLeg(&s.legs[i]);
        s.legs[i].id = id * 10 + i;
        setText(s.legs[i].user_id, "u1");
        setText(s.legs[i].account_id, "A1");
        s.legs[i].strategy_id = id;
        setText(s.legs[i].contract, "IF2512");
    }
}

class DbWriteRequestTest : public DbDataTest {
protected:
    void SetUp() override {
        DbDataTest::SetUp();
        // Slot 0 holds strategy 100 and slot 1 holds 101, both stored with status 1. Later tests
        // read that 1 as proof that a row was left alone.
        for (int i = 0; i < 2; ++i) {
            fillStrategy(worker.strategies[i], 100 + i);
            ASSERT_EQ(insertStrategy(pdb, worker.strategies[i]), 0);
        }
    }
    FakeWorker worker;
};

}  // namespace

TEST_F(DbWriteRequestTest, WritesTheSnapshotTakenAtPosting) {
    FutureStrategy& s = worker.strategies[0];
    s.status = 2;
    DbWriteRequest r = makeStrategyWrite(kDbStrategyStatus, s, &worker.pools);
    EXPECT_EQ(r.strategyGeneration, 1);
    s.status = 9;  // the worker moves on before the writer runs
    EXPECT_EQ(executeDbWriteRequest(pdb, r), DbWriteOutcome::Done);
    EXPECT_EQ(r.payload, nullptr);
    EXPECT_EQ(scalar("SELECT status FROM future_strategy WHERE id = 100"), 2);
}

TEST_F(DbWriteRequestTest, StatusWritesCarryTheirFieldsTakenAtPostingWithoutACopyOfTheStrategy) {
    struct Case {
        uint16_t code;
        const char* column;
        int64_t expected;
    };
    // A code appears once for each column it writes; the values are the ones set at the top of the
    // loop.
    const Case cases[] = {
        {kDbStrategyStatus, "status", 5},
        {kDbStrategyStatusAndCloseTime, "status", 5},
        {kDbStrategyStatusAndCloseTime, "final_close_time", 1700000000},
        {kDbStrategyStatusDirection, "status", 5},
        {kDbStrategyStatusDirection, "direction", -1},
    };
    for (const Case& c : cases) {
        FutureStrategy& s = worker.strategies[1];
        // Set anew in each round, because the previous one ended by changing all three fields.
        s.status = 5;
        s.direction = -1;
        s.final_close_time = 1700000000;
        DbWriteRequest r = makeStrategyWrite(c.code, s, &worker.pools);
        // The few fields travel inside the request, so a status write needs no allocated copy of
        // the large object.
        EXPECT_EQ(r.payload, nullptr) << c.code;
        s.status = 8;  // the worker moves on before the writer runs
        s.direction = 1;
        s.final_close_time = 1;
        EXPECT_EQ(executeDbWriteRequest(pdb, r), DbWriteOutcome::Done) << c.code;
        EXPECT_EQ(scalar((std::string("SELECT ") + c.column + " FROM future_strategy WHERE id = 101").c_str()), c.expected)
            << c.code << " " << c.column;
        EXPECT_EQ(scalar("SELECT status FROM future_strategy WHERE id = 100"), 1) << "another row untouched";
    }
}

TEST_F(DbWriteRequestTest, AReusedSlotExpiresTheRequest) {
    FutureStrategy& s = worker.strategies[0];
    s.status = 3;
    DbWriteRequest r = makeStrategyWrite(kDbStrategyStatus, s, &worker.pools);
    // The request carries generation 1 and the slot now has 2, so the object there may be another
    // strategy; the row keeps status 1.
    worker.generations[0][0] = 2;  // freed and claimed again
    EXPECT_EQ(executeDbWriteRequest(pdb, r), DbWriteOutcome::Expired);
    EXPECT_EQ(scalar("SELECT status FROM future_strategy WHERE id = 100"), 1);

    // A slot that is already free at posting is stamped -1, which matches no live generation, so
    // the request expires even though the slot does not change again.
    worker.freeFlags[0][0] = 1;
    DbWriteRequest freed = makeStrategyWrite(kDbStrategyStatus, s, &worker.pools);
    EXPECT_EQ(freed.strategyGeneration, -1);
    EXPECT_EQ(executeDbWriteRequest(pdb, freed), DbWriteOutcome::Expired);

    // An object outside the pools is stamped 0 and written without a check.
    FutureStrategy outside;
    fillStrategy(outside, 100);
    outside.status = 4;
    DbWriteRequest unchecked = makeStrategyWrite(kDbStrategyStatus, outside, &worker.pools);
    EXPECT_EQ(unchecked.strategyGeneration, 0);
    EXPECT_EQ(executeDbWriteRequest(pdb, unchecked), DbWriteOutcome::Done);
    EXPECT_EQ(scalar("SELECT status FROM future_strategy WHERE id = 100"), 4);
}

TEST_F(DbWriteRequestTest, ExpiredRequestsRaiseTheWritersCounter) {
    auto ring = std::make_unique<DbRequestRing>();
    AsyncDBWriter writer(ring.get());
    // The lambda captures nothing; a static can be used in it without a capture, and that is how
    // the handler reaches this test's database.
    static ProgramDatabase* target = nullptr;
    target = &pdb;
    writer.setRingHandler([](DbWriteRequest& r) { return executeDbWriteRequest(*target, r); });
    writer.start();
    FutureStrategy& s = worker.strategies[1];
    s.status = 3;
    DbWriteRequest r = makeStrategyWrite(kDbStrategyStatus, s, &worker.pools);
    // Changed before the post, so the outcome does not depend on how soon the writer thread runs.
    worker.generations[0][1] = 7;
    ASSERT_TRUE(writer.postRequest(r));
    // The writer has finished with the ring when this returns, so the counter and the row can be
    // read without waiting.
    writer.stop();
    EXPECT_EQ(writer.gen_expired.load(), 1u);
    EXPECT_EQ(scalar("SELECT status FROM future_strategy WHERE id = 101"), 1);
}

TEST_F(DbWriteRequestTest, TradeEventWritesEveryRowInOneTransaction) {
    FutureStrategy& s = worker.strategies[0];
    s.status = 1;
    s.accumulate_quantity = 2;
    s.legs[0].accumulate_quantity = 2;
    // The two times differ by 20 seconds so that the checks can tell them apart: the trade row
    // takes 1700000500, the batch row 1700000520.
    s.eventTime = 1700000500;
    s.lastTradeTime = 1700000520;
    StrategyTriggerLine& line = worker.lines[0];
    line.id = 77;
    setText(line.user_id, "u1");
    setText(line.account_id, "A1");
    // The line is stored before its status is set to 2, so the 2 read at the end comes from the
    // event.
    ASSERT_EQ(insertTriggerLine(pdb, line), 0);
    line.status = 2;
    StrategyBatchOrder& batch = worker.batches[0];
    batch.id = 500;
    batch.pStrategy = &s;
    batch.triggerLine = &line;
    batch.amount = 1234.5;
    StrategyBatchLegOrder& legOrder = worker.legOrders[0];
    legOrder.id = 600;
    legOrder.pBatchOrder = &batch;
    legOrder.leg = &s.legs[0];
    QKTradeData trade{};
    setText(trade.ExchangeID, "CFFEX");
    setText(trade.TradeID, "T1");
    setText(trade.TradingDay, "20251215");
    trade.Volume = 2;
    // The order is null and the trade is set, which makes this a trade event.
    DbWriteRequest r = makeStrategyOrderEvent(&worker.pools, &s, &s.legs[0], &line, &batch, &legOrder, nullptr, &trade);
    EXPECT_EQ(executeDbWriteRequest(pdb, r), DbWriteOutcome::Done);
    EXPECT_EQ(scalar("SELECT accumulate_quantity FROM future_strategy WHERE id = 100"), 2);
    EXPECT_EQ(scalar("SELECT accumulate_quantity FROM future_strategy_leg WHERE id = 1000"), 2);
    EXPECT_EQ(scalar("SELECT status FROM future_strategy_trigerline WHERE id = 77"), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM future_strategy_ctp_trade WHERE strategy_id = 100"), 1);
    EXPECT_EQ(scalar("SELECT created_date FROM future_strategy_ctp_trade"), 1700000500);
    EXPECT_EQ(scalar("SELECT batch_id FROM future_strategy_leg_order WHERE id = 600"), 500);
    EXPECT_EQ(scalar("SELECT trigerline_id FROM future_strategy_batch_order WHERE id = 500"), 77);
    EXPECT_EQ(scalar("SELECT created_date FROM future_strategy_batch_order WHERE id = 500"), 1700000520)
        << "the batch is listed at the strategy's last trade";
    EXPECT_EQ(pdb.db.handle() != nullptr, true);
    // the transaction was closed: a new one can begin
    EXPECT_NO_THROW(exec("BEGIN; COMMIT;"));
}

TEST_F(DbWriteRequestTest, OrderEventWritesNoStrategyRow) {
    FutureStrategy& s = worker.strategies[1];
    s.accumulate_quantity = 5;
    QKOrderData order{};
    setText(order.OrderRef, "1215000001");
    setText(order.TradingDay, "20251215");
    order.status = 2;
    // With an order and no trade the strategy is left out: the 5 in memory stays unwritten and the
    // row keeps its 0.
    DbWriteRequest r = makeStrategyOrderEvent(&worker.pools, &s, nullptr, nullptr, nullptr, nullptr, &order, nullptr);
    EXPECT_EQ(executeDbWriteRequest(pdb, r), DbWriteOutcome::Done);
    EXPECT_EQ(scalar("SELECT accumulate_quantity FROM future_strategy WHERE id = 101"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM future_strategy_ctp_order WHERE order_ref = '1215000001'"), 1);
    // an event of an unknown worker writes nothing
    DbWriteRequest orphan = makeStrategyOrderEvent(nullptr, &s, nullptr, nullptr, nullptr, nullptr, &order, nullptr);
    EXPECT_EQ(executeDbWriteRequest(pdb, orphan), DbWriteOutcome::Ignored);
}

TEST_F(DbWriteRequestTest, UnknownCodesAndNullObjectsAreIgnored) {
    DbWriteRequest r;
    r.type = 999;
    EXPECT_EQ(executeDbWriteRequest(pdb, r), DbWriteOutcome::Ignored);
    // The code is known here, but the request has no strategy, which is ignored in the same way as
    // an unknown code.
    DbWriteRequest noStrategy;
    noStrategy.type = kDbStrategyStatus;
    EXPECT_EQ(executeDbWriteRequest(pdb, noStrategy), DbWriteOutcome::Ignored);
}

TEST_F(DbWriteRequestTest, MarginRateRequestBindsItsValues) {
    // The quote would end a text literal if the account id were pasted into the SQL. Bound as a
    // value, it comes back character for character.
    DbWriteRequest r =
        makeMarginRateWrite(makeMarginRateRow("u1", "A1'); DROP TABLE x; --", "rb2510", 0.12, 0, 0, 0, 0, 0));
    EXPECT_EQ(executeDbWriteRequest(pdb, r), DbWriteOutcome::Done);
    EXPECT_EQ(scalarReal("SELECT long_margin_ratio_by_money FROM future_contract_margin_rate"), 0.12);
    EXPECT_EQ(scalarText("SELECT account_id FROM future_contract_margin_rate"), "A1'); DROP TABLE x; --");
}

TEST_F(DbWriteRequestTest, RefusedPostIsWrittenByThePoster) {
    // The test depends on this: with a running process-wide writer the post below could be
    // accepted.
    ASSERT_EQ(g_async_db_writer.load(), nullptr);
    FutureStrategy outside;
    fillStrategy(outside, 101);
    outside.status = 10;
    // No process-wide writer here and the process-wide database is not this one, so run the
    // refused request on this database the way the poster does.
    DbWriteRequest r = makeStrategyWrite(kDbStrategyStatus, outside, &worker.pools);
    // A refused request is left intact, so the poster can still execute it.
    EXPECT_FALSE(postAsyncDBItem(r));
    EXPECT_EQ(executeDbWriteRequest(pdb, r), DbWriteOutcome::Done);
    EXPECT_EQ(scalar("SELECT status FROM future_strategy WHERE id = 101"), 10);
    // 300 characters do not fit into the request. The result is type 0, not a request with a
    // shortened setting.
    DbWriteRequest longText = makeAutoTradeKeyedWrite(kDbAutoTradeDefaultSetting, "u1", "A1", 1, 0, 0, 0,
                                                      std::string(300, 'x').c_str());
    EXPECT_EQ(longText.type, 0);
}

TEST_F(DbWriteRequestTest, PosterWritesARefusedRequestItselfOnTheProcessDatabase) {
    ProgramDatabase& process = programDatabase();
    // Both connections use one file, so a write through the process-wide database can be read back
    // through pdb.
    openTestDatabase(process, folder);  // the same file as `pdb`
    FutureStrategy outside;
    fillStrategy(outside, 100);
    outside.status = 9;
    DbWriteRequest refused = makeStrategyWrite(kDbStrategyStatus, outside, &worker.pools);
    EXPECT_FALSE(postOrExecuteDbWrite(refused));  // no engine writer: written at once
    EXPECT_EQ(refused.payload, nullptr);
    EXPECT_EQ(scalar("SELECT status FROM future_strategy WHERE id = 100"), 9);

    startAsyncDbWriters();
    // A running writer is not enough: without a handler it would have no way to carry the request
    // out, so the post is refused.
    EXPECT_FALSE(postOrExecuteDbWrite(refused));  // no handler yet: still written by the poster
    installEngineWriteHandler();
    outside.status = 10;
    DbWriteRequest posted = makeStrategyWrite(kDbStrategyStatus, outside, &worker.pools);
    // Accepted now, so the row is written on the writer's thread and may be read only after that
    // writer has stopped.
    EXPECT_TRUE(postOrExecuteDbWrite(posted));
    stopUiDbWriter();
    stopBackendDbWriter();  // drains before it returns
    EXPECT_EQ(scalar("SELECT status FROM future_strategy WHERE id = 100"), 10);
    // The text is too long for a request, and the refusal reaches the caller as false.
    EXPECT_TRUE(postAutotradeDefaultStrategySetting("u1", "A1", 1, std::string(300, 'x').c_str()) == false);
    // The process-wide database outlives this test while its folder does not, so it is closed
    // here.
    process.close();
}
