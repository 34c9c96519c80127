// Persistent ID sequences: first start, seeding from stored rows, a clean stop, a crash before the
// save, a new day, and coalesced flushes.
#include "db/id_manager.h"

#include "core/china_time.h"
#include "db/cppsqlite3.h"
#include "db/database_passphrase.h"
#include "db/program_database.h"
#include "killed_child.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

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
        std::lock_guard<std::mutex> lock(pdb.dataAccessLock);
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
    std::lock_guard<std::mutex> lock(run.pdb.dataAccessLock);
    EXPECT_EQ(run.pdb.db.execScalar("SELECT count(*) FROM future_ids"), kIdSequenceCount);
    EXPECT_EQ(run.pdb.db.execScalar("SELECT count(*) FROM future_ids WHERE last_updated_date IS NULL"), 0);
}

TEST_F(IDManagerTest, CountersAreSeededFromTheLargestStoredIds) {
    {
        StoreRun run(folder);
        std::lock_guard<std::mutex> lock(run.pdb.dataAccessLock);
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
    EXPECT_EQ(run.ids.nextAutotradeId(), 8);
    EXPECT_EQ(run.ids.nextAccountGroupId(), 41);  // the stored counter is already above the table
    EXPECT_EQ(run.ids.nextTriggerLineId(), 1);
}

TEST_F(IDManagerTest, SequencesContinueAfterACleanStop) {
    std::uint32_t lastRef = 0;
    {
        StoreRun run(folder);
        for (int i = 0; i < 3; ++i) run.ids.nextStrategyLegId();
        for (int i = 0; i < 5; ++i) lastRef = run.ids.nextOrderRef();
    }
    StoreRun run(folder);
    EXPECT_EQ(run.ids.nextStrategyLegId(), 4);
    const std::uint32_t next = run.ids.nextOrderRef();
    EXPECT_GT(next, lastRef);
    EXPECT_EQ(next, todayPrefix() * 1000000u + 1006u);  // 5 taken, stored 1,000 ahead
}

TEST_F(IDManagerTest, SequencesSurviveACrashBeforeTheirSave) {
    const std::string results = folder.path("child_results.txt");
    const bool killed = runInChildKilledAfter(folder.root(), [&] {
        ProgramDatabase pdb;
        IDManager ids;
        initBackendStore(pdb, ids, folder.databasePath());
        // Hold the data-access lock so that the flush thread cannot save what is taken below.
        std::lock_guard<std::mutex> lock(pdb.dataAccessLock);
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
    EXPECT_EQ(run.stored("future_ids", "strategy_seq"), 3);  // seeded from the rows, saved at start
    EXPECT_EQ(run.ids.nextStrategyId(), 4);
    const std::uint32_t next = run.ids.nextOrderRef();
    EXPECT_GT(next, lastRef);
    EXPECT_EQ(next, todayPrefix() * 1000000u + 1001u);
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
        std::lock_guard<std::mutex> lock(run.pdb.dataAccessLock);
        for (int i = 0; i < 10; ++i) run.ids.nextBatchOrderId();
    }
    run.ids.stop();  // joins the flush thread, then saves once more
    const std::uint64_t saves = run.ids.saveCount() - before;
    EXPECT_GE(saves, 1u);
    EXPECT_LE(saves, 3u);  // one or two flushes and the final save of stop
    EXPECT_EQ(run.stored("future_ids", "batchorder_seq"), 10);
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
