// Persistent ID sequences: first start, seeding from stored rows, a clean stop, a crash before the
// save, a crash past a reserved block, a second start in one process, the daily limit of order
// references, a new day, and coalesced flushes.
#include "db/id_manager.h"

#include "core/china_time.h"
#include "core/code_page.h"
#include "db/cppsqlite3.h"
#include "db/database_passphrase.h"
#include "db/program_database.h"
#include "killed_child.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include "platform/os/debug_output.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::uint32_t todayPrefix() {
    ZoneTime t{};
    breakDownAtZone(nowSeconds(), kChinaZoneOffset, &t);
    return static_cast<std::uint32_t>(t.month * 100 + t.day);
}

// One run of the back end's store: database and ID sequences, started as at start-up.
struct StoreRun {
    explicit StoreRun(const DbTestFolder& folder) { initBackendStore(pdb, ids, folder.databasePath()); }
    ~StoreRun() { ids.stop(); }

    std::int64_t stored(const char* table, const char* key) {
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        return pdb.db.execScalar(
            (std::string("SELECT sequence FROM ") + table + " WHERE id_key = '" + key + "'").c_str());
    }

    ProgramDatabase pdb;  // declared first: outlives the manager
    IDManager ids;
};

class IDManagerTest : public testing::Test {
protected:
    void SetUp() override { setenv(kDatabasePassphraseEnv, kTestPassphrase, 1); }
    void TearDown() override { unsetenv(kDatabasePassphraseEnv); }

    DbTestFolder folder;
};

}  // namespace

TEST_F(IDManagerTest, FirstStartOnAnEmptyDatabase) {
    StoreRun run(folder);
    for (int i = 0; i < kIdSequenceCount; ++i) EXPECT_EQ(run.ids.current(static_cast<IdSequence>(i)), 0) << i;
    EXPECT_EQ(run.ids.nextStrategyId(), 1);
    EXPECT_EQ(run.ids.nextOrderRef(), todayPrefix() * 1000000u + 1u);
    EXPECT_EQ(run.stored("ctp_ids", "ctpreq_seq"), 1000);
    EXPECT_EQ(run.stored("ctp_ids", "ctpreq_mmdd"), static_cast<std::int64_t>(todayPrefix()));
    std::lock_guard<DataAccessLock> lock(run.pdb.dataAccessLock);
    EXPECT_EQ(run.pdb.db.execScalar("SELECT count(*) FROM future_ids"), kIdSequenceCount);
    EXPECT_EQ(run.pdb.db.execScalar("SELECT count(*) FROM future_ids WHERE last_updated_date IS NULL"), 0);
}

TEST_F(IDManagerTest, CountersAreSeededFromTheLargestStoredIds) {
    {
        StoreRun run(folder);
        std::lock_guard<DataAccessLock> lock(run.pdb.dataAccessLock);
        run.pdb.db.execDML(
            "INSERT INTO future_strategy (id) VALUES (25);"
            "INSERT INTO future_autotrade (id, user_id, account_id) VALUES (7, 'u', 'a');"
            "INSERT INTO account_group (id) VALUES (3);");
    }
    {
        ProgramDatabase pdb;
        openTestDatabase(pdb, folder);
        pdb.db.execDML("UPDATE future_ids SET sequence = 10 WHERE id_key = 'strategy_seq';"
                       "UPDATE future_ids SET sequence = 40 WHERE id_key = 'account_group_seq';");
    }
    StoreRun run(folder);
    EXPECT_EQ(run.ids.nextStrategyId(), 26);
    EXPECT_EQ(run.ids.nextAccountGroupId(), 41);  // the stored counter is already above the table
    // The first run stored its reserved marks: the next ids lie past them.
    EXPECT_EQ(run.ids.nextAutotradeId(), IDManager::kIdReserveBlock + 1);
    EXPECT_EQ(run.ids.nextTriggerLineId(), IDManager::kIdReserveBlock + 1);
}

TEST_F(IDManagerTest, SequencesContinueAfterACleanStop) {
    std::uint32_t lastRef = 0;
    {
        StoreRun run(folder);
        for (int i = 0; i < 3; ++i) run.ids.nextStrategyLegId();
        for (int i = 0; i < 5; ++i) lastRef = run.ids.nextOrderRef();
    }
    StoreRun run(folder);
    EXPECT_EQ(run.ids.nextStrategyLegId(), IDManager::kIdReserveBlock + 1);  // past the first run's mark
    const std::uint32_t next = run.ids.nextOrderRef();
    EXPECT_GT(next, lastRef);
    EXPECT_EQ(next, todayPrefix() * 1000000u + 1001u);  // the first run reserved 1,000
}

TEST_F(IDManagerTest, SequencesSurviveACrashBeforeTheirSave) {
    const std::string results = folder.path("child_results.txt");
    const bool killed = runInChildKilledAfter(folder.root(), [&] {
        ProgramDatabase pdb;
        IDManager ids;
        initBackendStore(pdb, ids, folder.databasePath());
        // Hold the data-access lock so that the flush thread cannot save what is taken below.
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        std::uint32_t lastRef = 0;
        for (int i = 0; i < 5; ++i) lastRef = ids.nextOrderRef();
        std::int64_t lastStrategy = 0;
        for (int i = 0; i < 3; ++i) {
            lastStrategy = ids.nextStrategyId();
            pdb.db.execDML(("INSERT INTO future_strategy (id) VALUES (" + std::to_string(lastStrategy) + ");").c_str());
        }
        ids.nextTriggerLineId();  // taken, never stored anywhere
        std::ofstream(results) << lastRef << " " << lastStrategy << "\n";
        killThisProcess();  // still holding the lock: the flush thread never saves
    });
    ASSERT_TRUE(killed);
    std::uint32_t lastRef = 0;
    std::int64_t lastStrategy = 0;
    std::ifstream(results) >> lastRef >> lastStrategy;
    ASSERT_EQ(lastStrategy, 3);

    StoreRun run(folder);
    const std::int64_t nextStrategy = run.ids.nextStrategyId();
    EXPECT_GT(nextStrategy, lastStrategy);
    EXPECT_EQ(nextStrategy, IDManager::kIdReserveBlock + 1);  // past the crashed run's mark
    EXPECT_GE(run.stored("future_ids", "strategy_seq"), nextStrategy);
    const std::uint32_t next = run.ids.nextOrderRef();
    EXPECT_GT(next, lastRef);
    EXPECT_EQ(next, todayPrefix() * 1000000u + 1001u);
}

TEST_F(IDManagerTest, TheStoredMarkIsNeverBelowAnIdHandedOut) {
    StoreRun run(folder);
    // While the lock is held the flush thread cannot save: only the mark stored ahead protects
    // the ids taken here.
    std::lock_guard<DataAccessLock> lock(run.pdb.dataAccessLock);
    std::int64_t last = 0;
    for (int i = 0; i < 50; ++i) last = run.ids.nextTriggerLineId();
    for (int i = 0; i < 20; ++i) run.ids.nextOrderRef();
    EXPECT_GE(run.pdb.db.execScalar("SELECT sequence FROM future_ids WHERE id_key = 'triggerline_seq'"), last);
    EXPECT_GE(run.pdb.db.execScalar("SELECT sequence FROM ctp_ids WHERE id_key = 'ctpreq_seq'"), 20);
}

TEST_F(IDManagerTest, OrderReferencesPastTheReservedBlockSurviveACrash) {
    const std::string results = folder.path("child_results.txt");
    const int taken = static_cast<int>(IDManager::kOrderRefReserveBlock) * 2 + 500;
    const bool killed = runInChildKilledAfter(folder.root(), [&] {
        ProgramDatabase pdb;
        IDManager ids;
        initBackendStore(pdb, ids, folder.databasePath());
        std::uint32_t lastRef = 0;
        for (int i = 0; i < taken; ++i) lastRef = ids.nextOrderRef();  // no save is asked for these
        std::int64_t lastLeg = 0;
        for (int i = 0; i < 3 * IDManager::kIdReserveBlock / 2; ++i) lastLeg = ids.nextLegOrderId();
        std::ofstream(results) << lastRef << " " << lastLeg << "\n";
        killThisProcess();
    });
    ASSERT_TRUE(killed);
    std::uint32_t lastRef = 0;
    std::int64_t lastLeg = 0;
    std::ifstream(results) >> lastRef >> lastLeg;
    ASSERT_EQ(lastRef, todayPrefix() * 1000000u + static_cast<std::uint32_t>(taken));

    StoreRun run(folder);
    EXPECT_GT(run.ids.nextOrderRef(), lastRef) << "a reference already sent is never sent again";
    EXPECT_GT(run.ids.nextLegOrderId(), lastLeg);
}

TEST_F(IDManagerTest, ASecondStartInOneProcessSavesAsTheFirstDid) {
    ProgramDatabase pdb;
    IDManager ids;
    initBackendStore(pdb, ids, folder.databasePath());
    ids.stop();
    pdb.close();
    initBackendStore(pdb, ids, folder.databasePath());
    const std::uint64_t before = ids.saveCount();
    const std::int64_t id = ids.nextStrategyId();
    // The flush thread runs again: the request of the id leads to a save.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ids.saveCount() == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GT(ids.saveCount(), before) << "no flush after the second start";
    std::uint32_t lastRef = 0;
    for (int i = 0; i < IDManager::kOrderRefReserveBlock + 10; ++i) lastRef = ids.nextOrderRef();
    {
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        EXPECT_GE(pdb.db.execScalar("SELECT sequence FROM future_ids WHERE id_key = 'strategy_seq'"), id);
        EXPECT_GE(pdb.db.execScalar("SELECT sequence FROM ctp_ids WHERE id_key = 'ctpreq_seq'"),
                  static_cast<std::int64_t>(lastRef % 1000000u));
    }
    ids.stop();
}

TEST_F(IDManagerTest, TheDailyCounterRefusesPast999999) {
    {
        StoreRun run(folder);
    }
    {
        ProgramDatabase pdb;
        openTestDatabase(pdb, folder);
        pdb.db.execDML("UPDATE ctp_ids SET sequence = 999997 WHERE id_key = 'ctpreq_seq';");
    }
    StoreRun run(folder);
    platform::os::DebugCapture capture;
    EXPECT_EQ(run.ids.nextOrderRef(), todayPrefix() * 1000000u + 999998u);
    EXPECT_EQ(run.ids.nextOrderRef(), todayPrefix() * 1000000u + 999999u);
    EXPECT_EQ(run.ids.nextOrderRef(), 0u) << "never the next day's range";
    EXPECT_EQ(run.ids.nextOrderRef(), 0u);
    EXPECT_EQ(run.ids.orderRefCounter(), 999999u);
    EXPECT_TRUE(capture.contains(utf8ToAcpString(IDManager::kOrderRefsUsedUpText)));
}

TEST_F(IDManagerTest, ANewDayRestartsTheOrderReferenceCounter) {
    {
        StoreRun run(folder);
        for (int i = 0; i < 5; ++i) run.ids.nextOrderRef();
    }
    {
        ProgramDatabase pdb;
        openTestDatabase(pdb, folder);
        const std::uint32_t yesterday = todayPrefix() == 101 ? 1231 : todayPrefix() - 1;
        pdb.db.execDML(("UPDATE ctp_ids SET sequence = " + std::to_string(yesterday) +
                        " WHERE id_key = 'ctpreq_mmdd';")
                           .c_str());
    }
    StoreRun run(folder);
    EXPECT_EQ(run.ids.orderRefDate(), todayPrefix());
    EXPECT_EQ(run.ids.nextOrderRef(), todayPrefix() * 1000000u + 1u);
}

TEST_F(IDManagerTest, ABurstOfIdsCausesAtMostTwoSaves) {
    StoreRun run(folder);
    const std::uint64_t before = run.ids.saveCount();
    {
        // While the lock is held no save can finish, so every request of the burst coalesces.
        std::lock_guard<DataAccessLock> lock(run.pdb.dataAccessLock);
        for (int i = 0; i < 10; ++i) run.ids.nextBatchOrderId();
    }
    run.ids.stop();  // joins the flush thread, then saves once more
    const std::uint64_t saves = run.ids.saveCount() - before;
    EXPECT_GE(saves, 1u);
    EXPECT_LE(saves, 3u);  // one or two flushes and the final save of stop
    EXPECT_GE(run.stored("future_ids", "batchorder_seq"), 10);  // the mark reserved at start
    run.ids.stop();  // a second stop saves nothing
    EXPECT_EQ(run.ids.saveCount() - before, saves);
    EXPECT_EQ(run.ids.nextBatchOrderId(), 11);  // ids are still handed out after stop
}

TEST(IDManagerWithoutDatabase, HandsOutIdsAndSavesNothing) {
    IDManager ids;
    ids.saveAll();
    EXPECT_EQ(ids.saveCount(), 0u);
    EXPECT_EQ(ids.nextMultilegCombId(), 1);
    EXPECT_EQ(ids.nextOrderRef(), 1u);  // no date before start-up
    ids.stop();
}
