// The SQLite object layer: errors and their texts, cursors, scalar queries, closing.
#include "db/cppsqlite3.h"

#include "test_folder.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class CppSQLite3Test : public testing::Test {
protected:
    void SetUp() override {
        db.open(folder.databasePath().c_str());
        // Row 1 has a value in every column and row 2 has NULL in all but its id, so the tests can
        // read the same columns with and without a value.
        db.execDML("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, price double, n int);"
                   "INSERT INTO t VALUES (1, 'a', 1.5, 7), (2, NULL, NULL, NULL);");
    }

    DbTestFolder folder;
    CppSQLite3DB db;
};

// Runs the action and returns the text of the exception it throws. The marker returned otherwise
// matches no expected message, so a missing exception fails the comparison; other exception types
// pass through.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const CppSQLite3Exception& error) {
        return error.errorMessage();
    }
    return "(no exception)";
}

}  // namespace

TEST(CppSQLite3Exception, NamesCodesAndFormatsItsMessage) {
    // 26 is SQLite's own SQLITE_NOTADB, yet it has no name here and reads the same as the invalid
    // -1. The named codes are not contiguous: 25, then 100, 101 and 1000.
    struct Case {
        int code;
        const char* name;
    } cases[] = {{0, "SQLITE_OK"},         {5, "SQLITE_BUSY"},   {19, "SQLITE_CONSTRAINT"},
                 {25, "SQLITE_RANGE"},     {26, "UNKNOWN_ERROR"}, {100, "SQLITE_ROW"},
                 {101, "SQLITE_DONE"},     {1000, "CPPSQLITE_ERROR"}, {-1, "UNKNOWN_ERROR"}};
    for (const Case& c : cases) EXPECT_STREQ(CppSQLite3Exception::errorCodeAsString(c.code), c.name) << c.code;

    // A null detail leaves the text after the colon empty.
    CppSQLite3Exception error(26, nullptr);
    EXPECT_STREQ(error.errorMessage(), "UNKNOWN_ERROR[26]: ");
    CppSQLite3Exception copy(error);
    CppSQLite3Exception other(1, "x");
    // Assigned over an object that already has a message, which has to be replaced by a duplicate.
    // With a shared buffer the destructors at the end of the test would release it more than once.
    other = copy;
    EXPECT_STREQ(other.errorMessage(), "UNKNOWN_ERROR[26]: ");
    EXPECT_NE(other.errorMessage(), error.errorMessage());  // duplicated, not shared
    EXPECT_EQ(other.errorCode(), 26);

    char* owned = sqlite3_mprintf("%s", "owned detail");
    // With true as the third argument the buffer becomes the exception's to release, so the test
    // does not call sqlite3_free on it.
    CppSQLite3Exception releasing(1, owned, true);
    EXPECT_STREQ(releasing.errorMessage(), "SQLITE_ERROR[1]: owned detail");
}

TEST(CppSQLite3DB, ClosedDatabaseRefusesEveryStatement) {
    CppSQLite3DB closed;
    EXPECT_EQ(messageOf([&] { closed.execDML("SELECT 1"); }), "CPPSQLITE_ERROR[1000]: Database not open");
    EXPECT_EQ(messageOf([&] { closed.execQuery("SELECT 1"); }), "CPPSQLITE_ERROR[1000]: Database not open");
    EXPECT_EQ(messageOf([&] { closed.compileStatement("SELECT 1"); }), "CPPSQLITE_ERROR[1000]: Database not open");
    // Closing a database that was not opened does nothing and is no error.
    EXPECT_NO_THROW(closed.close());
}

TEST_F(CppSQLite3Test, ExecDmlReturnsChangesAndThrowsSqliteErrors) {
    // Both rows match, so the count is 2.
    EXPECT_EQ(db.execDML("UPDATE t SET n = 1;"), 2);
    try {
        db.execDML("INSERT INTO nowhere VALUES (1);");
        FAIL();
    } catch (const CppSQLite3Exception& error) {
        EXPECT_EQ(error.errorCode(), SQLITE_ERROR);
        EXPECT_STREQ(error.errorMessage(), "SQLITE_ERROR[1]: no such table: nowhere");
    }
    try {
        db.execDML("INSERT INTO t (id) VALUES (1);");
        FAIL();
    } catch (const CppSQLite3Exception& error) {
        // Compared without a mask: execDML raises the primary code 19 here, not an extended one.
        EXPECT_EQ(error.errorCode(), SQLITE_CONSTRAINT);
    }
}

TEST_F(CppSQLite3Test, ScalarQueries) {
    // count(*) gives a row even when nothing matches, so this 0 is a real result. A query without
    // any row, as for id 99 below, throws instead.
    EXPECT_EQ(db.execScalar("SELECT count(*) FROM t WHERE id > 100"), 0);
    EXPECT_EQ(db.execScalar("SELECT count(*) FROM t"), 2);
    EXPECT_EQ(db.execScalar("SELECT n FROM t WHERE id = 2"), 0);  // NULL
    EXPECT_EQ(messageOf([&] { db.execScalar("SELECT n FROM t WHERE id = 99"); }),
              "CPPSQLITE_ERROR[1000]: Invalid scalar query");
}

TEST_F(CppSQLite3Test, CursorReadsByIndexAndByExactName) {
    // The cursor comes back already on its first row, so reading starts without a call to nextRow.
    CppSQLite3Query q = db.execQuery("SELECT id, name, price, n FROM t ORDER BY id");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.numFields(), 4);
    EXPECT_EQ(q.fieldDataType(1), SQLITE_TEXT);
    EXPECT_EQ(q.getIntField("n"), 7);
    EXPECT_EQ(q.getInt64Field(0), 1);
    EXPECT_DOUBLE_EQ(q.getFloatField("price"), 1.5);
    EXPECT_STREQ(q.getStringField("name"), "a");
    // Field names are matched with their case: n was found above, N is not.
    EXPECT_EQ(messageOf([&] { q.getIntField("N"); }), "CPPSQLITE_ERROR[1000]: Invalid field name requested");
    EXPECT_EQ(messageOf([&] { q.getIntField(static_cast<const char*>(nullptr)); }),
              "CPPSQLITE_ERROR[1000]: Invalid field name requested");
    // Four columns make 0 to 3 the valid indexes; 4 and -1 lie just outside at either end.
    EXPECT_EQ(messageOf([&] { q.fieldDataType(4); }), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
    EXPECT_EQ(messageOf([&] { q.fieldDataType(-1); }), "CPPSQLITE_ERROR[1000]: Invalid field index requested");

    q.nextRow();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.fieldDataType(1), SQLITE_NULL);
    // On a NULL field the getters return the caller's default, or an empty text if none was given.
    EXPECT_STREQ(q.getStringField(1, "none"), "none");
    EXPECT_STREQ(q.getStringField("name"), "");
    EXPECT_EQ(q.getIntField(3, -5), -5);
    EXPECT_DOUBLE_EQ(q.getFloatField(2, 2.5), 2.5);

    q.nextRow();
    EXPECT_TRUE(q.eof());
    // After this the cursor has no statement, so moving or reading throws instead of using a
    // finalized handle.
    q.finalize();
    EXPECT_EQ(messageOf([&] { q.nextRow(); }), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    EXPECT_EQ(messageOf([&] { q.getIntField(0); }), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
}

TEST_F(CppSQLite3Test, QueryOnNoRowsIsAtItsEnd) {
    CppSQLite3Query q = db.execQuery("SELECT * FROM t WHERE id = 42");
    EXPECT_TRUE(q.eof());
    // The column count comes from the statement and is known without a row.
    EXPECT_EQ(q.numFields(), 4);
    // rfind with position 0 tests for a prefix: code and name are fixed here, the wording of
    // SQLite's syntax error is not.
    EXPECT_EQ(messageOf([&] { db.execQuery("SELEC nonsense"); }).rfind("SQLITE_ERROR[1]: ", 0), 0u);
}

TEST_F(CppSQLite3Test, CloseWithAPreparedStatementThrowsButDestructorIgnoresIt) {
    CppSQLite3Statement statement = db.compileStatement("SELECT id FROM t");
    ASSERT_NE(statement.handle(), nullptr);
    // SQLite refuses to close a connection that still has a prepared statement. The database stays
    // open after the throw, so the close succeeds once the statement is finalized.
    EXPECT_EQ(messageOf([&] { db.close(); }), "CPPSQLITE_ERROR[1000]: Unable to close database");
    EXPECT_TRUE(db.isOpen());
    {
        CppSQLite3DB second;
        second.open(folder.databasePath().c_str());
        CppSQLite3Statement pending = second.compileStatement("SELECT 1");
        // The destructor later runs on this finalized statement too, so finalizing has to tolerate
        // a second call.
        pending.finalize();
        CppSQLite3Statement kept = second.compileStatement("SELECT 2");
        (void)kept;
        // `second` is destroyed after `kept` here; nothing escapes either destructor.
    }
    statement.finalize();
    EXPECT_NO_THROW(db.close());
    EXPECT_FALSE(db.isOpen());
}

// In milliseconds, 60 * 1000. The fixture sets no timeout, so this is what a newly opened database
// has.
TEST_F(CppSQLite3Test, BusyTimeoutDefaultsToSixtySeconds) { EXPECT_EQ(db.busyTimeout(), 60000); }
