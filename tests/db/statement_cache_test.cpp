// The statement cache: hits, least-recently-used eviction at 100, failed prepares.
#include "db/program_database.h"
#include "db/statement_cache.h"

#include "test_folder.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Opens the connection directly and creates just one small table, so the statements in the cache
// are those the tests prepare.
class StatementCacheTest : public testing::Test {
protected:
    void SetUp() override {
        pdb.db.open(folder.databasePath().c_str());
        pdb.db.execDML("CREATE TABLE t (v int);");
    }

    // The number is part of the text rather than a bound parameter, so each value makes a separate
    // cache entry.
    static std::string text(int i) { return "SELECT v FROM t WHERE v = " + std::to_string(i); }

    DbTestFolder folder;
    ProgramDatabase pdb;
};

}  // namespace

TEST_F(StatementCacheTest, SameTextGivesTheSameStatementAndOneCachePerConnection) {
    StatementCache* cache = pdb.statementCache();
    // Looking the cache up by the raw connection handle gives the same object as the shortcut.
    EXPECT_EQ(cache, pdb.getStatementCache(pdb.db.handle()));
    sqlite3_stmt* first = cache->prepare(text(1).c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->prepare(text(1).c_str()), first);
    EXPECT_EQ(cache->size(), 1u);
    // Only real prepares are counted; the hit above left the count at 1.
    EXPECT_EQ(cache->prepareCount(), 1u);
    EXPECT_EQ(cache->capacity(), 100u);
}

TEST_F(StatementCacheTest, TheHundredAndFirstTextEvictsTheLeastRecentlyUsed) {
    StatementCache* cache = pdb.statementCache();
    std::vector<sqlite3_stmt*> statements;
    // Fills the cache exactly to its capacity, with text 0 as the oldest entry.
    for (int i = 0; i < 100; ++i) statements.push_back(cache->prepare(text(i).c_str()));
    EXPECT_EQ(cache->size(), 100u);
    // Touch text 0 so that text 1 becomes the least recently used.
    EXPECT_EQ(cache->prepare(text(0).c_str()), statements[0]);
    // The 101st text pushes out text 1, not text 0, because the hit above renewed text 0.
    ASSERT_NE(cache->prepare(text(100).c_str()), nullptr);
    EXPECT_EQ(cache->size(), 100u);
    EXPECT_EQ(cache->prepareCount(), 101u);
    EXPECT_EQ(cache->prepare(text(0).c_str()), statements[0]);  // still cached
    EXPECT_EQ(cache->prepareCount(), 101u);
    cache->prepare(text(1).c_str());  // was evicted: prepared again
    EXPECT_EQ(cache->prepareCount(), 102u);
    EXPECT_EQ(cache->size(), 100u);
}

TEST_F(StatementCacheTest, AFailedPrepareReturnsNullAndLeavesTheCacheAsItWas) {
    StatementCache* cache = pdb.statementCache();
    sqlite3_stmt* kept = cache->prepare(text(1).c_str());
    EXPECT_EQ(cache->prepare("SELECT v FROM nowhere"), nullptr);
    EXPECT_STREQ(sqlite3_errmsg(pdb.db.handle()), "no such table: nowhere");
    // SQLite yields no statement for empty text without raising an error; null is returned here
    // too and nothing is cached.
    EXPECT_EQ(cache->prepare(""), nullptr);
    EXPECT_EQ(cache->size(), 1u);
    EXPECT_EQ(cache->prepare(text(1).c_str()), kept);
}

TEST_F(StatementCacheTest, CloseFinalisesCachedStatementsSoTheConnectionCloses) {
    ASSERT_NE(pdb.statementCache()->prepare(text(1).c_str()), nullptr);
    // SQLite refuses to close a connection with prepared statements left. pdb.close() succeeds
    // because it releases the cached ones first, so the database should be closed through pdb.
    EXPECT_THROW(pdb.db.close(), CppSQLite3Exception);  // a cached statement is still prepared
    EXPECT_NO_THROW(pdb.close());
    EXPECT_FALSE(pdb.db.isOpen());
}
