// The amalgamation must be built with the AES-256 page codec: a keyed database has no plain
// header, opens again with its key and refuses a wrong one on the first read.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Under the build's own test folder when CTest runs the test: another run of the suite on the machine
// uses the same file names.
std::filesystem::path scratch(const char* name) {
    const char* base = std::getenv("KESTRUNE_TEST_TMP");
    auto dir = (base != nullptr && *base != '\0' ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
               "kestrune_sqlite3mc_test";
    std::filesystem::create_directories(dir);
    auto path = dir / name;
    std::filesystem::remove(path);
    return path;
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

}  // namespace

TEST(Sqlite3mcCodec, KeyedFileIsEncipheredAndNeedsItsKey) {
    auto path = scratch("keyed.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_key(db, "k3y4Test", 8), SQLITE_OK);
    ASSERT_EQ(exec(db, "CREATE TABLE t(v TEXT); INSERT INTO t VALUES('hello');"), SQLITE_OK);
    sqlite3_close(db);

    std::ifstream in(path, std::ios::binary);
    char header[16] = {};
    in.read(header, sizeof header);
    EXPECT_NE(std::memcmp(header, "SQLite format 3", 15), 0);

    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_key(db, "k3y4Test", 8), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT v FROM t", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "hello");
    sqlite3_finalize(st);
    sqlite3_close(db);

    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_key(db, "wrongkey", 8), SQLITE_OK);  // the codec cannot tell until it reads
    EXPECT_EQ(exec(db, "SELECT count(*) FROM sqlite_master"), SQLITE_NOTADB);
    EXPECT_STREQ(sqlite3_errmsg(db), "file is not a database");
    sqlite3_close(db);
}
