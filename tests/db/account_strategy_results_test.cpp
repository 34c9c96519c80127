/*
 * Checks that clearing one account's strategy results resets the figures of its strategies, legs
 * and auto-trades while leaving the rows and their defining columns in place. A helper writes a
 * closed strategy, its leg, an auto-trade and a spread row with known figures. The tests then call
 * the clearing function for one user and account, and compare the columns with either zero or the
 * original figures. They also go through the two loaders of closed strategies, which must no
 * longer list what was cleared.
 */
#include "db_data_fixture.h"

#include "db/account_strategy_results.h"
#include "db/autotrade_data.h"
#include "db/strategy_data.h"

#include <string>

namespace {

// A spread-tier auto-trade's statistics: counters, slippages, profit, fees, volume, spreads, day.
constexpr const char* kStatistics = "1|4|4|2|2|1|1|0|0|0.5|0.5|-22|4|2|3|5|20240610";

class AccountStrategyResultsTest : public DbDataTest {
protected:
    // A strategy row with one leg, and an auto-trade, closed on books whose results they hold.
    void insertClosedWithResults(int64_t id, const char* user, const char* account, int deleted);
};

// The strategy and its leg are inserted through insertStrategy, and their results are then set by
// plain SQL, so the expected figures do not depend on other update functions. The ids follow from
// one number: id 3 gives strategy 3, leg 30 and auto-trade 3. A failed ASSERT only returns from
// this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
void AccountStrategyResultsTest::insertClosedWithResults(int64_t id, const char* user, const char* account,
                                                         int deleted) {
    FutureStrategy s;
    s.id = id;
    setText(s.user_id, user);
    setText(s.account_id, account);
    s.sequence = static_cast<int32_t>(id);
    setText(s.strategy_name, "s");
    setText(s.underlying, "rb2410");
    s.status = 3;
    s.leg_count = 1;
    initStrategyLeg(&s.legs[0]);
    s.legs[0].id = id * 10;
    setText(s.legs[0].user_id, user);
    setText(s.legs[0].account_id, account);
    s.legs[0].strategy_id = id;
    setText(s.legs[0].contract, "rb2410");
    ASSERT_EQ(insertStrategy(pdb, s), 0);
    const std::string row = " WHERE id = " + std::to_string(id);
    exec(("UPDATE future_strategy SET accumulate_quantity = 1, hold_offset_gain_loss = 5, offset_gain_loss = -20, "
            "accumulate_amount = -20, accumulate_commission = 2, final_close_price = 3499, final_gain_loss = -22, "
            "final_close_time = 1718000000, final_close_reason = '止损', is_deleted = " +
            std::to_string(deleted) + row)
               .c_str());
    // The leg gets its own copy of the figures under id * 10, so a clearing that reached only the
    // strategy table would be noticed.
    exec(("UPDATE future_strategy_leg SET accumulate_quantity = 1, offset_gain_loss = -20, accumulate_amount = -20, "
            "accumulate_commission = 2, final_gain_loss = -22, final_close_time = 1718000000 WHERE id = " +
            std::to_string(id * 10))
               .c_str());
    exec(("INSERT INTO future_autotrade (id, autotrade_type, user_id, account_id, strategy_count, "
            "total_final_gain_loss) VALUES (" +
            std::to_string(id) + ", 1, '" + user + "', '" + account + "', 3, -22)")
               .c_str());
    // The statistics text sits in a separate table tied to the auto-trade by autotrade_id, so it
    // has to be cleared there too.
    exec(("INSERT INTO future_autotrade_spread (autotrade_id, user_id, account_id, contract, stats_content) VALUES (" +
          std::to_string(id) + ", '" + user + "', '" + account + "', 'rb2410', '" + kStatistics + "')")
             .c_str());
}

// The results of the account's strategies (deleted ones too), of their legs and of its auto-trades
// are cleared, the rows and what defines them stay; another account's, or another user's rows of
// the same account id, keep theirs.
TEST_F(AccountStrategyResultsTest, ClearsTheResultsOfOneAccountOnly) {
    // Row 1 is the plain case and row 2 shows that a deleted strategy is cleared as well. Rows 3
    // and 4 differ from row 1 in only the account or only the user, so both have to match before
    // anything is cleared.
    const struct {
        int64_t id;
        const char* user;
        const char* account;
        int deleted;
        bool cleared;
    } cases[] = {
        {1, "u1", "PAPERCTP", 0, true},
        {2, "u1", "PAPERCTP", 1, true},
        {3, "u1", "8800123", 0, false},
        {4, "u2", "PAPERCTP", 0, false},
    };
    for (const auto& c : cases) ASSERT_NO_FATAL_FAILURE(insertClosedWithResults(c.id, c.user, c.account, c.deleted));

    // Two is the number of strategies that match, rows 1 and 2.
    EXPECT_EQ(clearAccountStrategyResults(pdb, "u1", "PAPERCTP"), 2);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string strategy = " FROM future_strategy WHERE id = " + std::to_string(c.id);
        const std::string leg = " FROM future_strategy_leg WHERE id = " + std::to_string(c.id * 10);
        const std::string autoTrade = " FROM future_autotrade WHERE id = " + std::to_string(c.id);
        const auto real = [&](const std::string& sql) { return scalarReal(sql.c_str()); };
        EXPECT_EQ(real("SELECT final_gain_loss" + strategy), c.cleared ? 0 : -22);
        // Four columns are read as one sum: -20 + 2 - 20 + 5 = -33 for rows that keep their
        // results.
        EXPECT_EQ(real("SELECT accumulate_amount + accumulate_commission + offset_gain_loss + hold_offset_gain_loss" +
                       strategy),
                  c.cleared ? 0 : -33);
        // The untouched sum is 1718003500, small enough for a double to hold exactly, so comparing
        // with EXPECT_EQ is sound.
        EXPECT_EQ(real("SELECT accumulate_quantity + final_close_price + final_close_time" + strategy),
                  c.cleared ? 0 : 1 + 3499 + 1718000000.0);
        EXPECT_EQ(scalarText(("SELECT final_close_reason" + strategy).c_str()), c.cleared ? "" : "止损");
        // For an untouched leg the five columns add up to 1 - 20 - 20 + 2 - 22 = -59.
        EXPECT_EQ(real("SELECT accumulate_quantity + offset_gain_loss + accumulate_amount + accumulate_commission + "
                       "final_gain_loss" + leg),
                  c.cleared ? 0 : 1 - 20 - 20 + 2 - 22);
        EXPECT_EQ(real("SELECT total_final_gain_loss" + autoTrade), c.cleared ? 0 : -22);
        EXPECT_EQ(scalarText(("SELECT stats_content FROM future_autotrade_spread WHERE autotrade_id = " +
                              std::to_string(c.id)).c_str()),
                  c.cleared ? "" : kStatistics);
        // What defines them stays.
        EXPECT_EQ(scalar(("SELECT status" + strategy).c_str()), 3);
        EXPECT_EQ(scalar(("SELECT is_deleted" + strategy).c_str()), c.deleted);
        EXPECT_EQ(scalarText(("SELECT strategy_name" + strategy).c_str()), "s");
        EXPECT_EQ(scalarText(("SELECT contract" + leg).c_str()), "rb2410");
        EXPECT_EQ(scalar(("SELECT strategy_count" + autoTrade).c_str()), 3);
        EXPECT_EQ(scalarText(("SELECT contract FROM future_autotrade_spread WHERE autotrade_id = " +
                              std::to_string(c.id)).c_str()),
                  "rb2410");
    }
    // The report's query of the account finds nothing closed on the cleared books.
    std::vector<std::shared_ptr<FutureStrategy>> closed;
    // The range takes in the close time 1718000000 that the helper wrote, so an empty result comes
    // from the clearing and not from the bounds.
    loadClosedStrategiesInRange(pdb, "u1", "PAPERCTP", 0, 2000000000, closed);
    EXPECT_TRUE(closed.empty());
    // The vector can be reused without emptying it because the check above has just shown it to be
    // empty.
    loadClosedStrategiesInRange(pdb, "u1", "8800123", 0, 2000000000, closed);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0]->final_gain_loss, -22);
}

// The auto-trade history of the account lists, as the report does, no strategy closed on the books
// cleared (their close time went with them); another account's stays listed.
TEST_F(AccountStrategyResultsTest, TraderDayTheAutoTradeHistoryListsNothingClosedOnClearedBooks) {
    ASSERT_NO_FATAL_FAILURE(insertClosedWithResults(1, "u1", "PAPERCTP", 0));
    ASSERT_NO_FATAL_FAILURE(insertClosedWithResults(3, "u1", "8800123", 0));
    // There is no WHERE clause on purpose: both strategies join auto-trade 9, so the account is
    // what tells them apart in the queries below.
    exec("UPDATE future_strategy SET autotrade_id = 9");
    std::vector<std::shared_ptr<FutureStrategy>> closed;
    loadClosedStrategiesOfAutotrade(pdb, "u1", "PAPERCTP", 9, closed);
    // This first look proves that the strategy is listed before the clearing. Without it, the
    // empty list further down could have another cause.
    ASSERT_EQ(closed.size(), 1u) << "closed on the books before they were cleared";

    ASSERT_EQ(clearAccountStrategyResults(pdb, "u1", "PAPERCTP"), 1);
    // Emptied by hand so that the strategy found earlier cannot be taken for a result of the next
    // load.
    closed.clear();
    loadClosedStrategiesOfAutotrade(pdb, "u1", "PAPERCTP", 9, closed);
    EXPECT_TRUE(closed.empty()) << closed.size() << " strategies of the cleared books listed";
    loadClosedStrategiesOfAutotrade(pdb, "u1", "8800123", 9, closed);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0]->final_gain_loss, -22);
}

}  // namespace
