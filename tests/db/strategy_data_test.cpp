/*
 * Checks how strategies and their legs are stored, loaded, updated, marked deleted and purged.
 * Most tests build a record with makeStrategy, insert it, change fields, call one update and then
 * inspect the columns by SQL or load the record again. The record and the table differ in places:
 * Chinese names are GBK in the record and UTF-8 in the table, and some prices and times are
 * replaced on writing. Return codes differ as well: insertStrategy gives 0 or -1, while many
 * updates give the number of rows changed.
 */
#include "db_data_fixture.h"

#include "db/stock_option_comb_data.h"
#include "db/strategy_data.h"
#include "db/strategy_order_data.h"
#include "platform/os/code_page.h"
#include "platform/os/debug_output.h"

#include <cmath>
#include <limits>

namespace {

// Builds a valid strategy of user u1 and account A1 whose key values derive from the id: strategy
// 101 gets sequence 101 and legs 1010 and 1011. Leg ids stay unique across strategies only up to
// ten legs each. The loop does not check legs against the size of s.legs, so the caller must stay
// within it; the tests use at most four.
FutureStrategy makeStrategy(int64_t id, int legs = 2) {
    FutureStrategy s;
    s.id = id;
    setText(s.user_id, "u1");
    setText(s.account_id, "A1");
    s.sequence = static_cast<int32_t>(id % 1000);
    setText(s.underlying, "rb2510");
    setText(s.underlying_name, platform::os::utf8ToGbk("螺纹钢").c_str());
    setText(s.strategy_name, platform::os::utf8ToGbk("价差一").c_str());
    s.status = 1;
    s.direction = 1;
    s.y = 3512.5;
    s.x = 1700000000;
    s.created_date = 1700000100;
    // Deliberately a value the store does not keep: inserting 1 writes 2, which the round-trip
    // test checks.
    s.trail_stop_divisor = 1;
    AutotradeRuleSet rules;
    rules.isR0 = true;
    rules.r0 = 0.1;
    // The insert stores the rules as text; loadStrategy parses that text back into ruleSet.
    setText(s.setting_config, serializeAutotradeRuleSet(rules).c_str());
    s.leg_count = legs;
    for (int i = 0; i < legs; ++i) {
        FutureStrategyLeg& l = s.legs[i];
        // Initialise first, so that the values assigned below are the last ones written.
        initStrategyLeg(&l);
        l.id = id * 10 + i;
        setText(l.user_id, "u1");
        setText(l.account_id, "A1");
        l.strategy_id = id;
        l.sequence = i;
        setText(l.contract, i == 0 ? "rb2510" : "rb2601");
        setText(l.contract_name, platform::os::utf8ToGbk("螺纹").c_str());
        l.multiplier = 10;
        l.mintick = 1;
        l.num = 1;
        // The two kinds of leg differ in contract and direction, so swapped or mixed-up legs show
        // in a test.
        l.direction = i == 0 ? 1 : -1;
    }
    return s;
}

}  // namespace

using StrategyDataTest = DbDataTest;

TEST_F(StrategyDataTest, InsertAndLoadRoundTripWithLegsAndTexts) {
    const FutureStrategy s = makeStrategy(101);
    ASSERT_EQ(insertStrategy(pdb, s), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM future_strategy_leg WHERE strategy_id = 101"), 2);
    EXPECT_EQ(scalar("SELECT SUM(price_mode) + SUM(is_trade_locked) FROM future_strategy_leg"), 0);
    EXPECT_EQ(scalarText("SELECT strategy_name FROM future_strategy WHERE id = 101"), "价差一");
    EXPECT_EQ(scalar("SELECT trail_stop_divisor FROM future_strategy WHERE id = 101"), 2);
    // makeStrategy leaves this field alone, and it is stored as -1.
    EXPECT_EQ(scalar("SELECT multileg_contract_class FROM future_strategy WHERE id = 101"), -1);

    auto loaded = loadStrategy(pdb, "u1", "A1", 101);
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(loaded->strategy_name, s.strategy_name);
    EXPECT_STREQ(loaded->underlying_name, s.underlying_name);
    EXPECT_EQ(loaded->x, 1700000000);
    EXPECT_EQ(loaded->y, 3512.5);
    EXPECT_EQ(loaded->created_date, 1700000100);
    EXPECT_TRUE(loaded->ruleSet.isR0);
    EXPECT_EQ(loaded->ruleSet.r0, 0.1);
    EXPECT_EQ(loaded->trail_stop_divisor, 2);
    // loadStrategy reads only the strategy row, so the count is 0 although two legs are stored.
    // They have to be fetched with loadStrategyLegs.
    EXPECT_EQ(loaded->leg_count, 0);
    EXPECT_FALSE(loadStrategy(pdb, "u2", "A1", 101));  // another user's key finds nothing

    auto legs = loadStrategyLegs(pdb, "u1", "A1", 101);
    ASSERT_EQ(legs.size(), 2u);
    EXPECT_STREQ(legs[1]->contract, "rb2601");
    EXPECT_STREQ(legs[1]->contract_name, s.legs[1].contract_name);
    EXPECT_EQ(legs[1]->direction, -1);
}

TEST_F(StrategyDataTest, DuplicateInsertFailsBeforeAnyLeg) {
    // The first insert has no legs, so any leg found at the end could only come from the rejected
    // second insert.
    ASSERT_EQ(insertStrategy(pdb, makeStrategy(5, 0)), 0);
    FutureStrategy again = makeStrategy(5, 2);
    // Must exist before the insert, since the failure is reported through debug output and a
    // return code, not an exception.
    platform::os::DebugCapture capture;
    EXPECT_EQ(insertStrategy(pdb, again), -1);
    EXPECT_TRUE(capture.contains("insertStrategy.step: "));
    EXPECT_TRUE(capture.contains("UNIQUE constraint failed"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM future_strategy_leg"), 0);
}

TEST_F(StrategyDataTest, FullStateRowFollowsTheValueRules) {
    FutureStrategy s = makeStrategy(7, 1);
    ASSERT_EQ(insertStrategy(pdb, s), 0);
    const double inf = std::numeric_limits<double>::infinity();
    // Each field has its own rule. An infinite high becomes -99999 and an infinite low 99999, so
    // that any ordinary price replaces them; plan_close_price keeps its infinity. The largest
    // double and the infinite offset both become 0, and NaN ends up as NULL, since SQLite stores a
    // NaN that way.
    s.hhv_price = inf;
    s.llv_price = -inf;
    s.plan_close_price = inf;
    s.actual_init_stop_price = std::numeric_limits<double>::max();
    s.offset_gain_loss = -inf;
    s.final_gain_loss = std::nan("");
    setText(s.final_close_reason, "   ");
    EXPECT_EQ(updateStrategyActualPrice(pdb, s), 0);
    EXPECT_EQ(scalarReal("SELECT hhv_price FROM future_strategy WHERE id = 7"), -99999.0);
    EXPECT_EQ(scalarReal("SELECT llv_price FROM future_strategy WHERE id = 7"), 99999.0);
    EXPECT_TRUE(std::isinf(scalarReal("SELECT plan_close_price FROM future_strategy WHERE id = 7")));
    EXPECT_EQ(scalarReal("SELECT actual_init_stop_price FROM future_strategy WHERE id = 7"), 0.0);
    EXPECT_EQ(scalarReal("SELECT offset_gain_loss FROM future_strategy WHERE id = 7"), 0.0);
    EXPECT_TRUE(scalarIsNull("SELECT final_gain_loss FROM future_strategy WHERE id = 7"));
    EXPECT_EQ(scalarText("SELECT final_close_reason FROM future_strategy WHERE id = 7"), "");
    // A reason of blanks was stored as an empty string, whereas an empty reason is stored as NULL.
    // Queries on this column have to expect both.
    setText(s.final_close_reason, "");
    updateStrategyActualPrice(pdb, s);
    EXPECT_TRUE(scalarIsNull("SELECT final_close_reason FROM future_strategy WHERE id = 7"));
}

TEST_F(StrategyDataTest, UpdatesWriteTheirColumns) {
    FutureStrategy s = makeStrategy(8, 1);
    ASSERT_EQ(insertStrategy(pdb, s), 0);
    s.status = 3;
    // A close time of 0 means "none" and is written as NULL, not as the number 0.
    s.final_close_time = 0;
    EXPECT_EQ(setStrategyStatusAndCloseTime(pdb, s), 1);
    EXPECT_TRUE(scalarIsNull("SELECT final_close_time FROM future_strategy WHERE id = 8"));
    s.final_close_time = 1700000000;
    setStrategyStatusAndCloseTime(pdb, s);
    EXPECT_EQ(loadStrategy(pdb, "u1", "A1", 8)->final_close_time, 1700000000);

    const double inf = std::numeric_limits<double>::infinity();
    // The 100.5 goes to the initial stop and is stored as it is; the infinite trailing stop is
    // stored as 0.
    EXPECT_EQ(updateStrategyTrailStopPrice(pdb, s, 4, 100.5, inf, 120, 90), 1);
    EXPECT_EQ(scalarReal("SELECT actual_trail_stop_price FROM future_strategy WHERE id = 8"), 0.0);
    EXPECT_EQ(scalarReal("SELECT actual_init_stop_price FROM future_strategy WHERE id = 8"), 100.5);

    s.trail_stop_divisor = 1;
    EXPECT_EQ(updateStrategyTrailStopSettings(pdb, s), 1);
    // The update applies the same rule as the insert: a divisor of 1 is written as 2.
    EXPECT_EQ(scalar("SELECT trail_stop_divisor FROM future_strategy WHERE id = 8"), 2);

    setText(s.strategy_name, platform::os::utf8ToGbk("新名").c_str());
    EXPECT_EQ(updateStrategyName(pdb, s), 1);
    EXPECT_EQ(scalarText("SELECT strategy_name FROM future_strategy WHERE id = 8"), "新名");

    EXPECT_EQ(updateStrategyActionLink(pdb, s), 0);
    EXPECT_EQ(forceCloseStrategyById(pdb, "u1", "A1", "8"), 1);
    EXPECT_EQ(scalar("SELECT status FROM future_strategy WHERE id = 8"), 4);
    // The right id under another account matches no row, so nothing is closed.
    EXPECT_EQ(forceCloseStrategyById(pdb, "u1", "B9", "8"), 0);
    EXPECT_EQ(markStrategyDeleted(pdb, "u1", "A1", 8), 1);
    // Marking hides the strategy from loadStrategy but keeps its row, which is why
    // deleteStrategyHistory still finds one to delete. That second call also removes the legs.
    EXPECT_FALSE(loadStrategy(pdb, "u1", "A1", 8));
    EXPECT_EQ(deleteStrategyHistory(pdb, "u1", "A1", 8), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM future_strategy_leg"), 0);
}

// A status write that finds its values already in the row changes nothing (no rewrite of the row and
// no move in the status indexes); any one value that differs is written.
TEST_F(StrategyDataTest, StatusWritesChangeNoRowThatHoldsTheirValues) {
    using Write = int (*)(ProgramDatabase&, const FutureStrategy&);
    // One write function under test, with a change to a single value which that function stores.
    // The lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* name;
        Write write;
        void (*alter)(FutureStrategy&);
    };
    const Case cases[] = {
        {"status", &updateStrategyStatus, [](FutureStrategy& s) { s.status = 6; }},
        {"status and close time", &setStrategyStatusAndCloseTime, [](FutureStrategy& s) { s.final_close_time = 0; }},
        {"status and direction", &updateStrategyStatusDirection, [](FutureStrategy& s) { s.direction = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied because each case inserts strategy 50 again, which would
        // otherwise break the unique id.
        exec("DELETE FROM future_strategy; DELETE FROM future_strategy_leg;");
        FutureStrategy s = makeStrategy(50, 0);
        ASSERT_EQ(insertStrategy(pdb, s), 0);
        s.status = 3;
        s.direction = 2;
        s.final_close_time = 1700000000;
        // The inserted row has status 1, so status 3 is a real change and counts as one row.
        // Repeating the same write must then count 0.
        EXPECT_EQ(c.write(pdb, s), 1);
        EXPECT_EQ(c.write(pdb, s), 0) << "the row already holds these values";
        c.alter(s);
        EXPECT_EQ(c.write(pdb, s), 1);
        EXPECT_EQ(c.write(pdb, s), 0);
        setText(s.account_id, "B9");
        EXPECT_EQ(c.write(pdb, s), 0) << "another account's strategy";
        // SQLite's check also compares the indexes with the table, so an index entry left behind
        // by a status change would show here.
        EXPECT_EQ(scalarText("PRAGMA integrity_check"), "ok");
    }
}

TEST_F(StrategyDataTest, RaisedOperationsThrowOnAClosedDatabase) {
    // The same closed database surfaces in two ways: the status update throws, while the insert
    // and the rename return -1. Callers need to handle both.
    pdb.close();
    FutureStrategy s = makeStrategy(1);
    EXPECT_THROW(updateStrategyStatus(pdb, s), CppSQLite3Exception);
    EXPECT_EQ(insertStrategy(pdb, s), -1);
    EXPECT_EQ(updateStrategyName(pdb, s), -1) << "a statement that cannot be prepared is a failed write";
}

TEST_F(StrategyDataTest, LoadByStatusTakesFourLegsAndTheStatusGroups) {
    // These legs have sequences 0 to 3. With the two added below there are six, and the load takes
    // the four lowest: -1, 0, 1 and 2. Sequences 3 and 9 are dropped.
    FutureStrategy s = makeStrategy(20, 4);
    ASSERT_EQ(insertStrategy(pdb, s), 0);
    // two more legs stored by another writer
    exec("INSERT INTO future_strategy_leg (id, user_id, account_id, strategy_id, sequence, contract) VALUES "
         "(900, 'u1', 'A1', 20, 9, 'x1'), (901, 'u1', 'A1', 20, -1, 'x0')");
    FutureStrategy closed = makeStrategy(21, 1);
    closed.status = 3;
    ASSERT_EQ(insertStrategy(pdb, closed), 0);
    std::vector<std::shared_ptr<FutureStrategy>> out;
    // The number selects a group and is not compared with the status column directly: 7 returns
    // the strategy of status 1, and 1 below returns the one of status 3.
    loadStrategiesByStatus(pdb, "u1", "A1", 7, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->id, 20);
    EXPECT_EQ(out[0]->leg_count, 4);
    EXPECT_STREQ(out[0]->legs[0].contract, "x0");  // lowest sequence first
    // Emptied between the loads so that the next size covers only the second group.
    out.clear();
    loadStrategiesByStatus(pdb, "u1", "A1", 1, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->id, 21);
}

TEST_F(StrategyDataTest, ACorruptSettingTextHidesNoOtherStrategy) {
    ASSERT_EQ(insertStrategy(pdb, makeStrategy(30, 1)), 0);
    ASSERT_EQ(insertStrategy(pdb, makeStrategy(31, 1)), 0);
    // The first item is valid and the second is not. The load must keep the valid isR0, leave the
    // stored text as it is and still return strategy 31.
    exec("UPDATE future_strategy SET setting_config = 'isR0=1,r1=notanumber' WHERE id = 30");
    std::vector<std::shared_ptr<FutureStrategy>> out;
    loadStrategiesByStatus(pdb, "u1", "A1", 0, out);
    ASSERT_EQ(out.size(), 2u);
    // The order of the two results is not assumed, so the damaged one is picked by its id.
    const FutureStrategy& bad = out[0]->id == 30 ? *out[0] : *out[1];
    EXPECT_TRUE(bad.ruleSet.isR0);
    EXPECT_STREQ(bad.setting_config, "isR0=1,r1=notanumber");
}

TEST_F(StrategyDataTest, ClosedRangeIncludesDeletedAndSkipsZeroCloseTime) {
    for (int id : {40, 41, 42}) {
        FutureStrategy s = makeStrategy(id, 0);
        s.status = 3;
        // Strategies 40 and 41 close one second apart, at 1700000040 and 1700000041, which fixes
        // their order. Strategy 42 has no close time and must not appear, although the range
        // starts at 0.
        s.final_close_time = id == 42 ? 0 : 1700000000 + id;
        ASSERT_EQ(insertStrategy(pdb, s), 0);
        setStrategyStatusAndCloseTime(pdb, s);
    }
    markStrategyDeleted(pdb, "u1", "A1", 41);
    std::vector<std::shared_ptr<FutureStrategy>> out;
    // Strategy 41 is returned although it was marked deleted just before; loadStrategy would not
    // find it.
    loadClosedStrategiesInRange(pdb, "u1", "A1", 0, 2000000000, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->id, 41);  // latest close first
    EXPECT_EQ(out[1]->id, 40);
}

TEST_F(StrategyDataTest, OlderRowsWithoutTheAddedColumnsReadTheirDefaults) {
    // A table of an earlier version: 56 columns (no trail_stop_divisor and later).
    exec("CREATE TABLE old_strategy AS SELECT * FROM future_strategy WHERE 0");
    ASSERT_EQ(insertStrategy(pdb, makeStrategy(50, 0)), 0);
    // The last two values differ from the defaults, so reading them from the row and falling back
    // to a default give different results. The divisor of 0 must read as 2 in every case, whether
    // it is stored or absent.
    exec("UPDATE future_strategy SET trail_stop_divisor = 0, is_trade_locked = 1, follow_group_id = 9");
    // CachedStatement is used directly below, so the test holds the lock itself. It is taken only
    // after insertStrategy and exec have finished.
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    // With 61 columns all three added fields are present, with 58 follow_group_id is missing, and
    // with 56 the other two are missing too.
    for (int columns : {61, 58, 56}) {
        std::string list;
        {
            // Lists the first columns in table order, so a shorter SELECT stands for a row of an
            // older table. The inner block ends this statement before the next one is prepared.
            CachedStatement names(pdb, "SELECT name FROM pragma_table_info('future_strategy') ORDER BY cid");
            for (int i = 0; i < columns && names.step() == SQLITE_ROW; ++i) list += (i ? ", " : "") + std::string(names.text(0));
        }
        const std::string sql = "SELECT " + list + " FROM future_strategy WHERE id = 50";
        CachedStatement st(pdb, sql.c_str());
        ASSERT_EQ(st.step(), SQLITE_ROW);
        // The row is read by position, so new columns have to be added at the end, and fields
        // beyond the columns present must get defaults.
        auto s = readStrategyRow(st.get());
        EXPECT_EQ(s->trail_stop_divisor, 2) << columns;
        EXPECT_EQ(s->is_trade_locked, columns >= 58 ? 1 : 0) << columns;
        EXPECT_EQ(s->follow_group_id, columns >= 61 ? 9 : 0) << columns;
    }
}

TEST_F(StrategyDataTest, TextsAndRealsSurviveRepeatedRoundTrips) {
    FutureStrategy s = makeStrategy(70, 1);
    AutotradeRuleSet rules;
    // Values with many digits and a very small one, since the rules pass through text and a short
    // number format would lose them.
    rules.r0 = 3512.123456789;
    rules.r2_1 = 1e-7;
    setText(s.setting_config, serializeAutotradeRuleSet(rules).c_str());
    setText(s.final_close_reason, platform::os::utf8ToGbk("止损平仓").c_str());
    setText(s.legs[0].memo, "腿备注");  // legs hold their memo in UTF-8
    ASSERT_EQ(insertStrategy(pdb, s), 0);
    ASSERT_EQ(updateStrategyActualPrice(pdb, s), 0);  // the insert does not write the reason
    // Each round writes back exactly what it has read, so a text converted twice or a digit lost
    // per trip would add up and show after the second round.
    for (int round = 0; round < 2; ++round) {
        auto back = loadStrategy(pdb, "u1", "A1", 70);
        ASSERT_TRUE(back);
        updateStrategyActualPrice(pdb, *back);
        auto legs = loadStrategyLegs(pdb, "u1", "A1", 70);
        ASSERT_EQ(legs.size(), 1u);
        EXPECT_EQ(replaceStrategyLeg(pdb, *legs[0]), 0);
    }
    auto back = loadStrategy(pdb, "u1", "A1", 70);
    EXPECT_EQ(back->ruleSet.r0, 3512.123456789);
    EXPECT_EQ(back->ruleSet.r2_1, 1e-7);
    EXPECT_STREQ(back->final_close_reason, s.final_close_reason);
    EXPECT_EQ(scalarText("SELECT final_close_reason FROM future_strategy WHERE id = 70"), "止损平仓");
    EXPECT_EQ(scalarText("SELECT memo FROM future_strategy_leg WHERE strategy_id = 70"), "腿备注");
}

TEST_F(StrategyDataTest, LegMultiplierIsReadAsAnInteger) {
    FutureStrategy s = makeStrategy(60, 1);
    // The fraction is lost on reading, so 10.5 comes back as 10 even though the field is a double.
    s.legs[0].multiplier = 10.5;
    ASSERT_EQ(insertStrategy(pdb, s), 0);
    auto legs = loadStrategyLegs(pdb, "u1", "A1", 60);
    ASSERT_EQ(legs.size(), 1u);
    EXPECT_EQ(legs[0]->multiplier, 10.0);
}
