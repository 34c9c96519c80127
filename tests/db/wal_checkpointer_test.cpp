// The program database's checkpointer: the log copied into the file off the committing threads, the
// log kept within its bound whoever checkpoints it, the file holding everything after shut-down, and
// the enciphered file still the database's after another connection's checkpoints.
#include "db_data_fixture.h"
#include "test_folder.h"

#include "core/backend_total_log.h"
#include "db/async_db_writer.h"
#include "db/database_open.h"
#include "db/db_write_request.h"
#include "db/wal_checkpointer.h"
#include "platform/os/code_page.h"
#include "platform/os/debug_output.h"
#include "support/poll_for.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kRowsPerTransaction = 10;  // a row of 3,000 bytes fills about one page

class WalCheckpointerTest : public DbDataTest {
protected:
    void SetUp() override {
        DbDataTest::SetUp();
        exec("CREATE TABLE t (id INTEGER PRIMARY KEY, body BLOB);");
        pageBytes = scalar("PRAGMA page_size;");
    }
    void TearDown() override { pdb.checkpointer.stop(); }
    // A new database in the same place (the last connection's close removes the log).
    void startAfresh() {
        pdb.close();
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(folder.databasePath() + suffix);
        rows = 0;
        SetUp();
    }

    // Commits `transactions` transactions of kRowsPerTransaction rows on the database's connection,
    // on this thread, as any data access commits.
    void write(int transactions) {
        for (int i = 0; i < transactions; ++i) {
            std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
            pdb.db.execDML("BEGIN;");
            for (int k = 0; k < kRowsPerTransaction; ++k) {
                pdb.db.execDML(("INSERT INTO t (id, body) VALUES (" + std::to_string(++rows) + ", zeroblob(3000));").c_str());
            }
            pdb.db.execDML("COMMIT;");
        }
    }
    // The most pages the log has held: its file is never cut while below the size limit.
    int64_t largestLog() const {
        std::error_code ec;
        const auto bytes = static_cast<int64_t>(fs::file_size(folder.databasePath() + "-wal", ec));
        if (ec || bytes <= 32) return 0;
        return (bytes - 32) / (pageBytes + 24);
    }
    // The rows of `t` in a copy of the database file alone, without its log; -1 when the copy holds
    // no such table yet (or was taken in the middle of a checkpoint).
    int64_t rowsInTheFileAlone() const {
        DbTestFolder copy;
        fs::copy_file(folder.databasePath(), copy.databasePath());
        try {
            ProgramDatabase alone;
            openTestDatabase(alone, copy);
            std::lock_guard<DataAccessLock> lock(alone.dataAccessLock);
            return alone.db.execScalar("SELECT count(*) FROM t;");
        } catch (const CppSQLite3Exception&) {
            return -1;
        }
    }

    int64_t pageBytes = 0;
    int64_t rows = 0;
};

}  // namespace

TEST_F(WalCheckpointerTest, TheCheckpointerCopiesTheLogOffTheCommittingThread) {
    pdb.checkpointer.setLimits({20, 10'000});
    ASSERT_TRUE(pdb.checkpointer.start(pdb.db.handle(), pdb.dataAccessLock));
    EXPECT_EQ(scalar("PRAGMA wal_autocheckpoint;"), 0);  // the committing threads checkpoint nothing
    write(5);
    EXPECT_TRUE(pollFor([&] { return rowsInTheFileAlone() == rows; })) << rowsInTheFileAlone() << " of " << rows;
    EXPECT_GE(pdb.checkpointer.checkpoints.load(), 1u);
    EXPECT_EQ(pdb.checkpointer.writerCheckpoints.load(), 0u);
}

TEST_F(WalCheckpointerTest, TheLogStaysWithinItsBoundWhenTheCheckpointerDoesNotCopyIt) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        int64_t bound;               // pages the log may reach before a commit checkpoints it
        int64_t autoCheckpointPages;  // what the connection's own setting reads meanwhile
    };
    const Case cases[] = {
        // A checkpointer that is never woken: the committing thread's checkpoint past the bound.
        {"never woken",
         [this] {
             pdb.checkpointer.setLimits({INT_MAX, 200});
             ASSERT_TRUE(pdb.checkpointer.start(pdb.db.handle(), pdb.dataAccessLock));
         },
         200, 0},
        // Stopped: the connection checkpoints itself again as it was opened to.
        {"stopped",
         [this] {
             ASSERT_TRUE(pdb.checkpointer.start(pdb.db.handle(), pdb.dataAccessLock));
             pdb.checkpointer.stop();
         },
         kAutoCheckpointPages, kAutoCheckpointPages},
        // One that cannot read the database never takes over.
        {"wrong key",
         [this] {
             pdb.checkpointer.open(folder.databasePath(), "Wrong123");
             EXPECT_FALSE(pdb.checkpointer.start(pdb.db.handle(), pdb.dataAccessLock));
         },
         kAutoCheckpointPages, kAutoCheckpointPages},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        c.prepare();
        EXPECT_EQ(scalar("PRAGMA wal_autocheckpoint;"), c.autoCheckpointPages);
        write(static_cast<int>(c.bound * 3 / 2 / kRowsPerTransaction));
        EXPECT_GT(rows, c.bound);  // the rows alone would have taken the log past it
        EXPECT_LE(largestLog(), c.bound + 3 * kRowsPerTransaction);
        EXPECT_EQ(pdb.checkpointer.checkpoints.load(), 0u);
    }
}

TEST_F(WalCheckpointerTest, ACheckpointerThatCannotReadTheDatabaseIsReported) {
    BackendTotalLog(folder.root().string().c_str());
    platform::os::DebugCapture capture;
    pdb.checkpointer.open(folder.databasePath(), "Wrong123");
    EXPECT_FALSE(pdb.checkpointer.start(pdb.db.handle(), pdb.dataAccessLock));
    closeBackendTotalLog();
    const std::string report = "[DB异常] WalCheckpointer::start: UNKNOWN_ERROR[26]: file is not a database";
    EXPECT_TRUE(capture.contains(platform::os::utf8ToGbk(report + "\n"))) << capture.joined();
    std::ifstream in(folder.root() / "logs" / "multileg.log");
    const std::string log(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(log.find("\t错误\taccount=-\t" + report + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Wrong123"), std::string::npos);
    EXPECT_EQ(log.find(kTestPassphrase), std::string::npos);
}

// The program's own set-up: the engine writer starts the checkpointer and its stop ends it.
TEST_F(WalCheckpointerTest, WhatWasCommittedIsInTheFileAloneAfterTheWriterStops) {
    ProgramDatabase& process = programDatabase();
    openTestDatabase(process, folder);  // the same file as `pdb`
    startAsyncDbWriters();
    installEngineWriteHandler();
    const int64_t posted = 40;
    for (int64_t id = 1; id <= posted; ++id) {
        g_async_db_writer.load()->postTask([&process, id] {
            std::lock_guard<DataAccessLock> lock(process.dataAccessLock);
            process.db.execDML(("INSERT INTO t (id, body) VALUES (" + std::to_string(id) + ", zeroblob(3000));").c_str());
        });
    }
    stopUiDbWriter();
    stopBackendDbWriter();
    rows = posted;
    EXPECT_EQ(rowsInTheFileAlone(), posted);
    EXPECT_EQ(largestLog(), 0);  // the log is empty
    process.close();
}

TEST_F(WalCheckpointerTest, AnEncipheredDatabaseStillOpensAndReadsAfterTheCheckpointersCopies) {
    pdb.checkpointer.setLimits({20, 10'000});
    ASSERT_TRUE(pdb.checkpointer.start(pdb.db.handle(), pdb.dataAccessLock));
    write(10);
    ASSERT_TRUE(pollFor([&] { return pdb.checkpointer.checkpoints.load() >= 1; }));
    write(10);
    pdb.checkpointer.stop();
    EXPECT_GE(pdb.checkpointer.checkpoints.load() + pdb.checkpointer.writerCheckpoints.load(), 1u);
    pdb.close();

    std::ifstream file(folder.databasePath(), std::ios::binary);
    std::string header(16, '\0');
    file.read(header.data(), 16);
    EXPECT_NE(header, std::string("SQLite format 3\0", 16));  // still enciphered on the disk

    ProgramDatabase reopened;
    openTestDatabase(reopened, folder);
    std::lock_guard<DataAccessLock> lock(reopened.dataAccessLock);
    EXPECT_EQ(reopened.db.execScalar("SELECT count(*) FROM t;"), rows);
    CppSQLite3Query check = reopened.db.execQuery("PRAGMA integrity_check;");
    EXPECT_STREQ(check.getStringField(0), "ok");
    ProgramDatabase wrong;
    EXPECT_THROW(openBackendDatabase(wrong, folder.databasePath(), "Wrong123"), CppSQLite3Exception);
}
