// The engine writer with a database: the requests of one drain in one transaction, a savepoint per
// request, acknowledgements only after the commit.
#include "db_data_fixture.h"
#include "test_folder.h"

#include "db/async_db_writer.h"
#include "db/autotrade_data.h"
#include "db/db_write_request.h"
#include "db/strategy_data.h"

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// intArg of a test request: what the handler does after inserting row `id` into table t.
enum Behaviour : int32_t { kWrite = 0, kWriteThenThrow = 1, kWriteThenWait = 2 };
constexpr uint16_t kTestCode = 999;

ProgramDatabase* gPdb = nullptr;

// Released by the test; the handler of a kWriteThenWait request waits for it inside the pass.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false;
    bool open = false;
};
Gate* gGate = nullptr;

DbWriteOutcome testHandler(DbWriteRequest& r) {
    if (r.type != kTestCode) return executeDbWriteRequest(*gPdb, r);
    {
        // The handler takes the data-access lock as every data-access operation does; inside the
        // pass that passes through.
        std::lock_guard<DataAccessLock> lock(gPdb->dataAccessLock);
        CachedStatement st(*gPdb, "INSERT INTO t (id) VALUES (?)");
        st.bind(1, r.id);
        st.execOrThrow();
    }
    if (r.intArg == kWriteThenThrow) throw std::runtime_error("row refused");
    if (r.intArg == kWriteThenWait) {
        std::unique_lock<std::mutex> lock(gGate->mutex);
        gGate->entered = true;
        gGate->cv.notify_all();
        gGate->cv.wait(lock, [] { return gGate->open; });
    }
    return DbWriteOutcome::Done;
}

class WriterTransactionsTest : public DbDataTest {
protected:
    void SetUp() override {
        DbDataTest::SetUp();
        exec("CREATE TABLE t (id INTEGER PRIMARY KEY);");
        gPdb = &pdb;
        gGate = &gate;
        writer.setRingHandler(&testHandler);
        writer.setRingDatabase(&pdb);
        // The tests count transactions: a pass bounded by time would split under a busy machine.
        writer.setTransactionMaxNs(int64_t{3600} * 1'000'000'000);
    }
    void TearDown() override {
        openGate();
        writer.stop();
        gGate = nullptr;
    }
    bool post(int64_t id, Behaviour behaviour, std::atomic<uint8_t>* ack) {
        DbWriteRequest r;
        r.type = kTestCode;
        r.id = id;
        r.intArg = behaviour;
        r.ack = ack;
        return writer.postRequest(r);
    }
    // Keeps the writer's thread inside a task while requests are posted, so one drain takes them all.
    std::promise<void> holdWriter() {
        std::promise<void> release;
        auto entered = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release.get_future().share();
        writer.postTask([entered, released] {
            entered->set_value();
            released.wait();
        });
        entered->get_future().wait();
        return release;
    }
    void openGate() {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
        gate.cv.notify_all();
    }

    Gate gate;
    std::unique_ptr<DbRequestRing> ring = std::make_unique<DbRequestRing>();
    AsyncDBWriter writer{ring.get()};
};

}  // namespace

TEST_F(WriterTransactionsTest, AFailingRequestInTheMiddleRollsBackOnlyItselfAndIsReported) {
    writer.start();
    std::promise<void> release = holdWriter();
    std::atomic<uint8_t> acks[5] = {};
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(post(i + 1, i == 2 ? kWriteThenThrow : kWrite, &acks[i]));
    release.set_value();
    writer.stop();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t"), 4);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t WHERE id = 3"), 0);  // its own insert went with it
    EXPECT_EQ(writer.failed.load(), 1u);
    EXPECT_EQ(writer.ev_committed.load(), 4u);
    EXPECT_EQ(writer.ev_transactions.load(), 1u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(acks[i].load(), i == 2 ? kDbAckFailed : kDbAckCommitted) << i;
}

// A strategy's status snapshot refused by the database, before or after its row is written: only its
// own change goes, the snapshots beside it in the same transaction stay, and the indexes agree.
TEST_F(WriterTransactionsTest, ARefusedStatusSnapshotLeavesNothingOfItsOwnAndKeepsTheOthers) {
    for (const char* when : {"BEFORE", "AFTER"}) {
        SCOPED_TRACE(when);
        exec("DELETE FROM future_strategy; DROP TRIGGER IF EXISTS refuse_13;");
        const std::string trigger = std::string("CREATE TRIGGER refuse_13 ") + when +
                                    " UPDATE OF status ON future_strategy WHEN NEW.status = 13 "
                                    "BEGIN SELECT RAISE(ABORT, 'status refused'); END;";
        exec(trigger.c_str());
        std::vector<FutureStrategy> strategies(3);
        for (int i = 0; i < 3; ++i) {
            strategies[i].id = i + 1;
            setText(strategies[i].user_id, "u1");
            setText(strategies[i].account_id, "A1");
            ASSERT_EQ(insertStrategy(pdb, strategies[i]), 0);
        }
        const uint64_t failedBefore = writer.failed.load(), transactionsBefore = writer.ev_transactions.load();
        writer.start();
        std::promise<void> release = holdWriter();
        DbWorkerPools pools;
        std::atomic<uint8_t> acks[3] = {};
        const int status[3] = {5, 13, 7};
        for (int i = 0; i < 3; ++i) {
            strategies[i].status = status[i];
            DbWriteRequest r = makeStrategyWrite(kDbStrategyStatus, strategies[i], &pools);
            r.ack = &acks[i];
            ASSERT_TRUE(writer.postRequest(r));
        }
        release.set_value();
        writer.stop();
        EXPECT_EQ(scalar("SELECT status FROM future_strategy WHERE id = 1"), 5);
        EXPECT_EQ(scalar("SELECT status FROM future_strategy WHERE id = 2"), 0);
        EXPECT_EQ(scalar("SELECT status FROM future_strategy WHERE id = 3"), 7);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM future_strategy INDEXED BY idx_future_strategy_2 WHERE status = 13"), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM future_strategy INDEXED BY idx_future_strategy_3 "
                         "WHERE account_id = 'A1' AND status = 0"),
                  1);
        EXPECT_EQ(scalarText("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(writer.failed.load() - failedBefore, 1u);
        EXPECT_EQ(writer.ev_transactions.load() - transactionsBefore, 1u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(acks[i].load(), i == 1 ? kDbAckFailed : kDbAckCommitted) << i;
    }
}

namespace {

// Every row of future_strategy, each value with its type, in row order.
std::vector<std::string> strategyRows(ProgramDatabase& db) {
    std::lock_guard<DataAccessLock> lock(db.dataAccessLock);
    CachedStatement st(db, "SELECT * FROM future_strategy ORDER BY id");
    std::vector<std::string> rows;
    while (st.stepRowOrThrow()) {
        std::string row;
        for (int c = 0; c < st.columnCount(); ++c) {
            row += std::to_string(sqlite3_column_type(st.get(), c)) + ":" + (st.isNull(c) ? "" : st.text(c)) + "|";
        }
        rows.push_back(row);
    }
    return rows;
}

// One status snapshot of the table below.
struct StatusSnapshot {
    uint16_t code;
    int64_t id;
    const char* user;
    const char* account;
    int32_t status, direction, closeTime;
};

// What a status snapshot wrote when each statement rewrote its row whatever it held.
void writeEveryRow(ProgramDatabase& db, const StatusSnapshot& s) {
    std::lock_guard<DataAccessLock> lock(db.dataAccessLock);
    const char* sql = s.code == kDbStrategyStatus
                          ? "UPDATE future_strategy SET status = ? WHERE user_id = ? AND account_id = ? AND id = ?"
                      : s.code == kDbStrategyStatusAndCloseTime
                          ? "UPDATE future_strategy SET status = ?, final_close_time = ? "
                            "WHERE user_id = ? AND account_id = ? AND id = ?"
                          : "UPDATE future_strategy SET status = ?, direction = ? "
                            "WHERE user_id = ? AND account_id = ? AND id = ?";
    CachedStatement st(db, sql);
    int next = 1;
    st.bind(next++, s.status);
    if (s.code == kDbStrategyStatusAndCloseTime) {
        if (s.closeTime == 0) st.bindNull(next++); else st.bind(next++, s.closeTime);
    }
    if (s.code == kDbStrategyStatusDirection) st.bind(next++, s.direction);
    st.bind(next, s.user).bind(next + 1, s.account).bind(next + 2, s.id);
    st.execOrThrow();
}

}  // namespace

// The status snapshots through the engine writer leave every row as the statements that rewrote
// each row whatever it held left it: changed and unchanged values, close times to and from NULL,
// values stored with another type, and snapshots of rows that are not there.
TEST_F(WriterTransactionsTest, StatusSnapshotsLeaveTheRowsThatRewritingEveryRowLeft) {
    DbTestFolder referenceFolder;
    ProgramDatabase reference;
    openTestDatabase(reference, referenceFolder);
    const char* seed =
        "INSERT INTO future_strategy (id, user_id, account_id, underlying, status, direction, final_close_time) VALUES "
        "(1, 'u1', 'A1', 'rb2510', 1, 1, NULL), (2, 'u1', 'A1', 'm2509', 3, 0, 1700000000), "
        "(3, 'u1', 'B2', 'rb2510', 2, 0, NULL), (4, 'u2', 'A1', '', 1, 1, 0), "
        "(5, 'u1', 'A1', '', 0, NULL, 0), (6, 'u1', 'A1', 'rb2510', 2.5, 'x', NULL);";
    exec(seed);
    {
        std::lock_guard<DataAccessLock> lock(reference.dataAccessLock);
        reference.db.execDML(seed);
    }
    const StatusSnapshot snapshots[] = {
        {kDbStrategyStatus, 1, "u1", "A1", 2, 0, 0},                            // changed
        {kDbStrategyStatus, 1, "u1", "A1", 2, 0, 0},                            // the same again
        {kDbStrategyStatusAndCloseTime, 2, "u1", "A1", 3, 0, 1700000000},       // unchanged
        {kDbStrategyStatusAndCloseTime, 2, "u1", "A1", 3, 0, 0},                // close time to NULL
        {kDbStrategyStatusAndCloseTime, 5, "u1", "A1", 0, 0, 0},                // a stored 0 to NULL
        {kDbStrategyStatusAndCloseTime, 1, "u1", "A1", 4, 0, 1700000500},       // NULL to a time
        {kDbStrategyStatusDirection, 3, "u1", "B2", 2, 1, 0},                   // the direction alone
        {kDbStrategyStatusDirection, 3, "u1", "B2", 2, 1, 0},                   // unchanged
        {kDbStrategyStatusDirection, 5, "u1", "A1", 0, 0, 0},                   // NULL direction to 0
        {kDbStrategyStatusDirection, 6, "u1", "A1", 2, 0, 0},                   // a real and a text
        {kDbStrategyStatus, 4, "u1", "A1", 9, 0, 0},                            // another user's row
        {kDbStrategyStatus, 3, "u1", "A1", 9, 0, 0},                            // another account's row
        {kDbStrategyStatus, 99, "u1", "A1", 9, 0, 0},                           // no such row
        {kDbStrategyStatus, 2, "u1", "A1", 5, 0, 0},
    };
    constexpr size_t kCount = sizeof snapshots / sizeof snapshots[0];
    // A strategy object each, so that the drain keeps every snapshot (it keeps the last one per object).
    std::vector<FutureStrategy> strategies(kCount);
    DbWorkerPools pools;
    std::atomic<uint8_t> acks[kCount] = {};
    writer.start();
    std::promise<void> release = holdWriter();
    for (size_t i = 0; i < kCount; ++i) {
        const StatusSnapshot& s = snapshots[i];
        FutureStrategy& f = strategies[i];
        f.id = s.id;
        setText(f.user_id, s.user);
        setText(f.account_id, s.account);
        f.status = s.status;
        f.direction = s.direction;
        f.final_close_time = s.closeTime;
        DbWriteRequest r = makeStrategyWrite(s.code, f, &pools);
        r.ack = &acks[i];
        ASSERT_TRUE(writer.postRequest(r));
        writeEveryRow(reference, s);
    }
    release.set_value();
    writer.stop();
    EXPECT_EQ(writer.ev_transactions.load(), 1u);
    EXPECT_EQ(writer.failed.load(), 0u);
    for (size_t i = 0; i < kCount; ++i) EXPECT_EQ(acks[i].load(), kDbAckCommitted) << i;
    EXPECT_EQ(strategyRows(pdb), strategyRows(reference));
    EXPECT_EQ(scalarText("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM future_strategy INDEXED BY idx_future_strategy_3 "
                     "WHERE account_id = 'A1' AND status = 2"),
              1);
}

TEST_F(WriterTransactionsTest, AcknowledgementComesOnlyAfterTheCommitAndOthersWaitForThePass) {
    writer.start();
    std::promise<void> release = holdWriter();
    std::atomic<uint8_t> first{0}, second{0};
    ASSERT_TRUE(post(1, kWrite, &first));
    ASSERT_TRUE(post(2, kWriteThenWait, &second));
    release.set_value();
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.cv.wait(lock, [&] { return gate.entered; });
    }
    // Row 1 is written but its transaction is open: not acknowledged, nothing committed, and any
    // other thread's data access waits for the pass.
    EXPECT_EQ(first.load(), kDbAckPending);
    EXPECT_EQ(writer.ev_committed.load(), 0u);
    EXPECT_FALSE(std::async(std::launch::async, [&] {
                     const bool got = pdb.dataAccessLock.try_lock();
                     if (got) pdb.dataAccessLock.unlock();
                     return got;
                 }).get());
    auto reader = std::async(std::launch::async, [&] { return scalar("SELECT COUNT(*) FROM t"); });
    openGate();
    EXPECT_EQ(reader.get(), 2);  // it waited for the commit, then saw both rows
    writer.stop();
    EXPECT_EQ(first.load(), kDbAckCommitted);
    EXPECT_EQ(second.load(), kDbAckCommitted);
}

TEST_F(WriterTransactionsTest, DataAccessOperationsWithTransactionsOfTheirOwnRunInsideThePass) {
    writer.start();
    std::promise<void> release = holdWriter();
    std::atomic<uint8_t> before{0}, added{0}, after{0};
    ASSERT_TRUE(post(1, kWrite, &before));
    tillerbay::ZRAutoTrade* autoTrade = tillerbay::createAutoTradeByType(1);
    ASSERT_NE(autoTrade, nullptr);
    autoTrade->id = 4242;
    setText(autoTrade->userId, "u1");
    setText(autoTrade->accountId, "A1");
    DbWriteRequest add = makeAutoTradeAdd(autoTrade);
    add.ack = &added;
    ASSERT_TRUE(writer.postRequest(add));
    ASSERT_TRUE(post(2, kWrite, &after));
    release.set_value();
    writer.stop();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM future_autotrade WHERE id = 4242"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t"), 2);
    EXPECT_EQ(writer.ev_transactions.load(), 1u);
    EXPECT_EQ(writer.failed.load(), 0u);
    for (auto* ack : {&before, &added, &after}) EXPECT_EQ(ack->load(), kDbAckCommitted);
    EXPECT_NO_THROW(exec("BEGIN; COMMIT;"));  // no transaction was left open
}

TEST_F(WriterTransactionsTest, WithoutADatabaseEachRequestIsWrittenOnItsOwn) {
    writer.setRingDatabase(nullptr);
    writer.start();
    std::promise<void> release = holdWriter();
    std::atomic<uint8_t> acks[3] = {};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(post(i + 1, i == 1 ? kWriteThenThrow : kWrite, &acks[i]));
    release.set_value();
    writer.stop();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t WHERE id IN (1, 3)"), 2);
    EXPECT_EQ(writer.ev_transactions.load(), 0u);
    EXPECT_EQ(acks[0].load(), kDbAckCommitted);
    EXPECT_EQ(acks[1].load(), kDbAckFailed);
    EXPECT_EQ(acks[2].load(), kDbAckCommitted);
}
