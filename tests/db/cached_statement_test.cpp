// One use of a cached statement: bound values, reset when the use ends, raised and failed prepares.
#include "db/cached_statement.h"

#include "test_folder.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

namespace {

// Each test gets its own file with one empty table. The folder is declared before the database and
// members are destroyed in reverse order, so the database goes first.
class CachedStatementTest : public testing::Test {
protected:
    void SetUp() override {
        pdb.db.open(folder.databasePath().c_str());
        pdb.db.execDML("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, price double);");
    }

    DbTestFolder folder;
    ProgramDatabase pdb;
};

}  // namespace

TEST_F(CachedStatementTest, BindsValuesAndIsResetWhenTheUseEnds) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    sqlite3_stmt* handle = nullptr;
    // The same SQL text is used in three rounds; from the second on the handle must equal the
    // earlier one, which shows that the cache lends out one prepared statement again.
    for (int id = 1; id <= 3; ++id) {
        CachedStatement insert(pdb, "INSERT INTO t (id, name, price) VALUES (?, ?, ?)");
        ASSERT_TRUE(insert);
        if (handle) {
            EXPECT_EQ(insert.get(), handle);
        }
        handle = insert.get();
        // In UTF-8 the two characters take 6 bytes, so a length of 7 ends on the zero byte and
        // leaves the x out: an embedded zero is part of the bound value. Row 2 gets the price 1.25
        // * 2 = 2.5, read back below.
        insert.bind(1, id).bind(2, std::string_view("名称\0x", 7)).bind(3, 1.25 * id);
        EXPECT_EQ(insert.execOrThrow(), 1);
    }
    {
        CachedStatement select(pdb, "SELECT name, price, id FROM t WHERE id >= ? ORDER BY id");
        // Rows 2 and 3 match and one step reads row 2, so row 3 is still pending when the block
        // ends.
        select.bind(1, 2);
        ASSERT_TRUE(select.stepRowOrThrow());
        EXPECT_EQ(std::string(static_cast<const char*>(sqlite3_column_blob(select.get(), 0)), 7),
                  std::string("名称\0x", 7));
        EXPECT_DOUBLE_EQ(select.real(1), 2.5);
        EXPECT_EQ(select.int64(2), 2);
        // Leaving the scope mid-result resets the statement, so it holds no read open.
        EXPECT_TRUE(sqlite3_stmt_busy(select.get()));
        handle = select.get();
    }
    EXPECT_FALSE(sqlite3_stmt_busy(handle));
    // The cache holds one entry per SQL text: the three inserts share one, the select is the
    // other.
    EXPECT_EQ(pdb.statementCache()->size(), 2u);
}

TEST_F(CachedStatementTest, NullTextsAndNullColumns) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement insert(pdb, "INSERT INTO t (id, name, price) VALUES (?, ?, ?)");
    insert.bind(1, 9).bind(2, static_cast<const char*>(nullptr)).bindNull(3);
    insert.execOrThrow();
    CachedStatement select(pdb, "SELECT name, price FROM t WHERE id = 9");
    ASSERT_TRUE(select.stepRowOrThrow());
    EXPECT_TRUE(select.isNull(0));
    // A NULL column reads as an empty text or as 0.0, so isNull is what tells it from a stored
    // value.
    EXPECT_STREQ(select.text(0), "");
    EXPECT_EQ(select.real(1), 0.0);
    EXPECT_FALSE(select.stepRowOrThrow());
}

// A text bound in place is read where it lies, and no binding of it outlives the use.
TEST_F(CachedStatementTest, ATextBoundInPlaceIsUnboundWhenTheUseEnds) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    {
        char name[8] = "abcdefg";
        CachedStatement insert(pdb, "INSERT INTO t (id, name) VALUES (?, ?)");
        insert.bind(1, 1).bindInPlace(2, std::string_view(name, 3));
        EXPECT_EQ(insert.execOrThrow(), 1);
        // The row is already written and keeps abc. A binding left on the cached statement would
        // still point at this array, which is gone after the block.
        std::memset(name, 'z', sizeof name);
    }
    CachedStatement insert(pdb, "INSERT INTO t (id, name) VALUES (?, ?)");
    // Parameter 2 is left unbound on purpose. sqlite3_reset alone keeps earlier bindings, so a
    // text left from the first use would turn up in row 2.
    insert.bind(1, 2);
    insert.execOrThrow();
    CachedStatement select(pdb, "SELECT name FROM t ORDER BY id");
    ASSERT_TRUE(select.stepRowOrThrow());
    EXPECT_STREQ(select.text(0), "abc");
    ASSERT_TRUE(select.stepRowOrThrow());
    EXPECT_TRUE(select.isNull(0)) << "the second use bound no name";
}

TEST_F(CachedStatementTest, FailuresAreValuesOrRaisedNeverSuccess) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement bad(pdb, "SELECT missing FROM t");
    EXPECT_FALSE(bad);
    EXPECT_STREQ(bad.errorText(), "no such column: missing");
    EXPECT_EQ(bad.step(), SQLITE_MISUSE);
    try {
        CachedStatement::prepareOrThrow(pdb, "SELECT missing FROM t");
        FAIL();
    } catch (const CppSQLite3Exception& error) {
        EXPECT_STREQ(error.errorMessage(), "SQLITE_ERROR[1]: no such column: missing");
    }

    {
        CachedStatement insert(pdb, "INSERT INTO t (id) VALUES (?)");
        insert.bind(1, 1);
        insert.execOrThrow();
        // SQLite refuses to bind to a statement that was stepped and not reset, so a second run
        // within one use needs this.
        insert.reset();
        insert.bind(1, 1);
        try {
            insert.execOrThrow();
            FAIL();
        } catch (const CppSQLite3Exception& error) {
            // The mask keeps the primary code: the extended code 1555 for a duplicate primary key
            // gives 1555 & 0xFF = 19, SQLITE_CONSTRAINT.
            EXPECT_EQ(error.errorCode() & 0xFF, SQLITE_CONSTRAINT);
        }
    }

    pdb.close();
    CachedStatement closed(pdb, "SELECT 1");
    EXPECT_FALSE(closed);
    try {
        closed.throwError();
    } catch (const CppSQLite3Exception& error) {
        EXPECT_STREQ(error.errorMessage(), "CPPSQLITE_ERROR[1000]: Database not open");
    }
}
