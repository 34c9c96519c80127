#pragma once
// A program database opened in a unique scratch folder, with small query helpers for the tests of
// the data-access operations.

#include "test_folder.h"

#include "db/cached_statement.h"
#include "db/program_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

class DbDataTest : public testing::Test {
protected:
    void SetUp() override { openTestDatabase(pdb, folder); }

    // Column 0 of the first row as a 64-bit integer (0 without a row).
    int64_t scalar(const char* sql) {
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        CachedStatement st(pdb, sql);
        EXPECT_TRUE(st.ok()) << st.errorText();
        return st.step() == SQLITE_ROW ? st.int64(0) : 0;
    }
    double scalarReal(const char* sql) {
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        CachedStatement st(pdb, sql);
        return st.step() == SQLITE_ROW ? st.real(0) : 0.0;
    }
    std::string scalarText(const char* sql) {
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        CachedStatement st(pdb, sql);
        return st.step() == SQLITE_ROW ? std::string(st.text(0)) : std::string("<no row>");
    }
    bool scalarIsNull(const char* sql) {
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        CachedStatement st(pdb, sql);
        return st.step() == SQLITE_ROW && st.isNull(0);
    }
    void exec(const char* sql) {
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        pdb.db.execDML(sql);
    }

    DbTestFolder folder;
    ProgramDatabase pdb;
};

template <std::size_t N>
void setText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, ::strnlen(text, N - 1));
}
