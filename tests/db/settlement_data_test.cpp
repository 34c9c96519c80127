// Stored settlement statements and daily equity rows of an account.
#include "db/settlement_data.h"

#include "db/program_database.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Opens a fresh database for each test. The folder is declared first and therefore outlives pdb,
// whose file lies inside it.
class SettlementDataTest : public testing::Test {
protected:
    void SetUp() override { openTestDatabase(pdb, folder); }

    // Builds a row with a profit of one tenth of the end equity, so 250 gives 25. The other fields
    // keep their defaults, and snprintf cuts an overlong day to the field size with its
    // terminator.
    static DailyEquityRow day(const char* tradingDay, double endEquity) {
        DailyEquityRow row;
        std::snprintf(row.trading_day, sizeof row.trading_day, "%s", tradingDay);
        row.end_equity = endEquity;
        row.day_pnl = endEquity / 10;
        return row;
    }

    std::vector<std::string> daysOf(const std::vector<DailyEquityRow>& rows) {
        std::vector<std::string> days;
        for (const DailyEquityRow& row : rows) days.emplace_back(row.trading_day);
        return days;
    }

    DbTestFolder folder;
    ProgramDatabase pdb;
};

}  // namespace

TEST_F(SettlementDataTest, StatementsAreStoredPerAccountAndDayAndReplaced) {
    // The stale entry shows that the query replaces the content of the set, even when it finds
    // nothing.
    std::set<std::string> days{"stale"};
    querySettlementDays(pdb, "A1", days);
    EXPECT_TRUE(days.empty());

    upsertSettlementRaw(pdb, "A1", "20240105", "第一版");
    upsertSettlementRaw(pdb, "A1", "20240105", "第二版");
    // A null text still creates a row: the day is listed but its statement reads as "". An empty
    // result from querySettlementRaw therefore does not tell a missing day from an empty
    // statement; the day list does.
    upsertSettlementRaw(pdb, "A1", "20240104", nullptr);
    upsertSettlementRaw(pdb, "A2", "20240103", "other");
    // An empty account or day is ignored without an error, so the count below is 3: two days for
    // A1 and one for A2.
    upsertSettlementRaw(pdb, "", "20240103", "ignored");
    upsertSettlementRaw(pdb, "A1", "", "ignored");

    querySettlementDays(pdb, "A1", days);
    EXPECT_EQ(days, (std::set<std::string>{"20240104", "20240105"}));
    EXPECT_EQ(querySettlementRaw(pdb, "A1", "20240105"), "第二版");
    EXPECT_EQ(querySettlementRaw(pdb, "A1", "20240104"), "");
    EXPECT_EQ(querySettlementRaw(pdb, "A1", "20240101"), "");
    EXPECT_EQ(querySettlementRaw(pdb, "", "20240105"), "");
    EXPECT_EQ(pdb.db.execScalar("SELECT count(*) FROM account_settlement_raw"), 3);
    EXPECT_EQ(pdb.db.execScalar("SELECT sum(settlement_id) FROM account_settlement_raw"), 0);
    std::string fetched =
        pdb.db.execQuery("SELECT fetched_at FROM account_settlement_raw WHERE trading_day = '20240105'").getStringField(0);
    EXPECT_EQ(fetched.size(), 19u);  // YYYY-MM-DD HH:MM:SS
}

TEST_F(SettlementDataTest, DailyEquityRangesAreTextBoundsInDayOrder) {
    // The seven-character day is deliberate: compared as text, "2024010" is a prefix of "20240102"
    // and sorts before it.
    for (const char* d : {"20240108", "20240105", "2024010", "20240102"}) upsertDailyEquity(pdb, "A1", day(d, 100));
    upsertDailyEquity(pdb, "A1", day("20240105", 250));  // replaces
    upsertDailyEquity(pdb, "A2", day("20240105", 7));
    upsertDailyEquity(pdb, "", day("20240105", 7));
    upsertDailyEquity(pdb, "A1", day("", 7));

    // Starts with three blank rows to show that the query discards what the vector held.
    std::vector<DailyEquityRow> rows(3);
    // An empty bound leaves that side of the range open.
    queryDailyEquityRange(pdb, "A1", "", "", rows);
    EXPECT_EQ(daysOf(rows), (std::vector<std::string>{"2024010", "20240102", "20240105", "20240108"}));
    // The query itself marks the rows as filled; day() does not set this field.
    for (const DailyEquityRow& row : rows) EXPECT_EQ(row.filled, 1);

    // Both bounds are inclusive, so equal bounds select exactly one day.
    queryDailyEquityRange(pdb, "A1", "20240105", "20240105", rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].end_equity, 250);
    EXPECT_DOUBLE_EQ(rows[0].day_pnl, 25);
    EXPECT_DOUBLE_EQ(rows[0].begin_equity, 0);

    // As text "2024010" is less than "20240101", so the short day falls out here.
    queryDailyEquityRange(pdb, "A1", "20240101", "", rows);
    EXPECT_EQ(daysOf(rows), (std::vector<std::string>{"20240102", "20240105", "20240108"}));
    queryDailyEquityRange(pdb, "", "", "", rows);
    EXPECT_TRUE(rows.empty());
}

TEST_F(SettlementDataTest, NullValuesReadAsZero) {
    // Inserted by SQL because a double in DailyEquityRow cannot carry NULL. The column risk_degree
    // is left out and must read as 0 as well.
    pdb.db.execDML("INSERT INTO account_daily_equity (account_id, trading_day, end_equity) VALUES ('A1', '20240110', NULL)");
    std::vector<DailyEquityRow> rows;
    queryDailyEquityRange(pdb, "A1", "", "", rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].end_equity, 0);
    EXPECT_EQ(rows[0].risk_degree, 0);
}
