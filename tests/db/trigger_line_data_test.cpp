/*
 * Stores trigger lines and checks how they are loaded, updated, marked deleted, removed and
 * counted, together with the text repair and the row reader. Most tests build a line with
 * makeLine, insert it, run one operation and then look at the row with SQL or through a
 * TriggerLineMap filled by loadActiveTriggerLines. The map is keyed by the line id written as
 * decimal text. Return values differ: insert and plain update give 0 or -1, while the other
 * updates, the deletes and the load give a count.
 */
#include "db_data_fixture.h"

#include "db/multileg_contract_data.h"
#include "db/trigger_line_data.h"
#include "platform/os/code_page.h"

#include <cmath>

namespace {

// The prices have exact binary fractions (.5 and .25), so tests can compare them with == after a
// trip through the database. trigged_time is left at its default, which makes the line an unfired
// one.
StrategyTriggerLine makeLine(int64_t id, int32_t status = 0) {
    StrategyTriggerLine l;
    l.id = id;
    setText(l.user_id, "u1");
    setText(l.account_id, "A1");
    l.strategy_id = 9;
    setText(l.contract, "rb2510");
    l.status = status;
    l.x1 = 1700000000;
    l.y1 = 3512.5;
    l.x2 = 1700000600;
    l.y2 = 3520.25;
    l.trigged_action = 1;
    l.trigged_position = 2;
    return l;
}

}  // namespace

using TriggerLineDataTest = DbDataTest;

TEST_F(TriggerLineDataTest, InsertLoadAndDuplicate) {
    ASSERT_EQ(insertTriggerLine(pdb, makeLine(1)), 0);
    // An insert never replaces: the second line with id 1 is refused, and the stored status stays
    // 0 instead of becoming 4.
    EXPECT_EQ(insertTriggerLine(pdb, makeLine(1, 4)), -1);
    EXPECT_EQ(scalar("SELECT status FROM future_strategy_trigerline WHERE id = 1"), 0);
    TriggerLineMap map;
    EXPECT_EQ(loadActiveTriggerLines(pdb, "u1", "A1", map), 1);
    StrategyTriggerLine* line = map.find(TriggerLineMap::Key("1"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->y1, 3512.5);
    EXPECT_EQ(line->y2, 3520.25);
    EXPECT_EQ(line->x2, 1700000600);
    EXPECT_EQ(line->trigged_position, 2);
    // These prices start as NaN, which cannot be mistaken for a price of 0. NaN is unequal even to
    // itself, hence isnan.
    EXPECT_TRUE(std::isnan(line->lastSeenPrice));
    EXPECT_TRUE(std::isnan(line->remotePrice));
    EXPECT_EQ(loadActiveTriggerLines(pdb, "u1", "A1", map), 0);  // present keys keep their lines
    map.clear();
}

TEST_F(TriggerLineDataTest, AStatementThatCannotBePreparedIsAFailedWrite) {
    // Nothing is cached yet: every statement is prepared against a table that is not there.
    exec("ALTER TABLE future_strategy_trigerline RENAME TO trigerline_elsewhere");
    const StrategyTriggerLine line = makeLine(2);
    // The failure has to come back as -1; an exception would end the test here.
    EXPECT_EQ(insertTriggerLine(pdb, line), -1);
    EXPECT_EQ(updateTriggerLine(pdb, line), -1);
    EXPECT_EQ(updateTriggerLineTrigeredTime(pdb, line), -1);
    {
        // The body as the combined order-event request runs it, under the caller's lock.
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        EXPECT_EQ(updateTriggerLineBody(pdb, line), -1);
    }
}

TEST_F(TriggerLineDataTest, UpdateStoresNullForAnUnfiredLineAndTheSecondOtherwise) {
    StrategyTriggerLine l = makeLine(2);
    ASSERT_EQ(insertTriggerLine(pdb, l), 0);
    EXPECT_EQ(updateTriggerLine(pdb, l), 0);
    // A trigged_time of 0 is written as NULL, so SQL can tell a line that has not fired from one
    // with a time.
    EXPECT_TRUE(scalarIsNull("SELECT trigged_time FROM future_strategy_trigerline WHERE id = 2"));
    l.trigged_time = 1700001234;
    // A line with status 6 still counts as active: the load below has to return it.
    l.status = 6;
    updateTriggerLine(pdb, l);
    TriggerLineMap map;
    loadActiveTriggerLines(pdb, "u1", "A1", map);
    ASSERT_NE(map.find(TriggerLineMap::Key("2")), nullptr);
    EXPECT_EQ(map.find(TriggerLineMap::Key("2"))->trigged_time, 1700001234);
    map.clear();
}

TEST_F(TriggerLineDataTest, ActionTextsAreTrimmedOrNull) {
    StrategyTriggerLine l = makeLine(3);
    ASSERT_EQ(insertTriggerLine(pdb, l), 0);
    // A text of nothing but blanks and tabs becomes NULL, while "  spread  " only loses its outer
    // blanks.
    setText(l.trigged_desc, " \t ");
    setText(l.action_strategy_name, "  spread  ");
    // Returns the number of rows changed, unlike updateTriggerLine, which returns 0 on success.
    EXPECT_EQ(updateTriggerLineAction(pdb, l), 1);
    EXPECT_TRUE(scalarIsNull("SELECT trigged_desc FROM future_strategy_trigerline WHERE id = 3"));
    EXPECT_EQ(scalarText("SELECT action_strategy_name FROM future_strategy_trigerline WHERE id = 3"), "spread");
}

TEST_F(TriggerLineDataTest, MarkDeletedHidesTheLineAndKeepsTheRow) {
    StrategyTriggerLine l = makeLine(4);
    ASSERT_EQ(insertTriggerLine(pdb, l), 0);
    // 5 is a marker no clock would give, so the check after marking shows whether
    // last_updated_date was touched.
    exec("UPDATE future_strategy_trigerline SET last_updated_date = 5 WHERE id = 4");
    EXPECT_EQ(markTriggerLineDeleted(pdb, l), 1);
    EXPECT_EQ(scalar("SELECT last_updated_date FROM future_strategy_trigerline WHERE id = 4"), 5);
    TriggerLineMap map;
    EXPECT_EQ(loadActiveTriggerLines(pdb, "u1", "A1", map), 0);
    StrategyTriggerLine other = l;
    setText(other.account_id, "B2");
    EXPECT_EQ(deleteTriggerLine(pdb, other), 0);  // another account's key deletes nothing
    // Deleting one row here proves that marking had only hidden the line from the load.
    EXPECT_EQ(deleteTriggerLine(pdb, l), 1);
    // A strategy without lines is not an error; the count is simply 0.
    EXPECT_EQ(deleteStrategyTriggerLines(pdb, "u1", "A1", 12345), 0);
}

TEST_F(TriggerLineDataTest, PointsAreStoredAsIntegersAndPrices) {
    StrategyTriggerLine l = makeLine(5);
    ASSERT_EQ(insertTriggerLine(pdb, l), 0);
    EXPECT_EQ(updateTriggerLinePoints(pdb, l, 1700000001, 10.75, 1700000002, 11.5), 1);
    // SQLite's typeof gives the storage class of each value; joined, "integer" and "real" read as
    // "integerreal".
    EXPECT_EQ(scalarText("SELECT typeof(x1) || typeof(y1) FROM future_strategy_trigerline WHERE id = 5"), "integerreal");
}

TEST_F(TriggerLineDataTest, CountsByStatus) {
    EXPECT_EQ(countTriggerLinesByStatus(pdb, "u1", "A1"), "(none)");
    int id = 10;
    // Ids 10 to 15 get three lines of status 0, two of 1 and one of 6. The summary lists them by
    // rising status and leaves out statuses without lines.
    for (int status : {0, 0, 0, 1, 1, 6}) ASSERT_EQ(insertTriggerLine(pdb, makeLine(id++, status)), 0);
    EXPECT_EQ(countTriggerLinesByStatus(pdb, "u1", "A1"), "0=3 1=2 6=1");
}

TEST_F(TriggerLineDataTest, RepairsOnlyDoubleEncodedTexts) {
    const std::string once = "触买";  // UTF-8
    // The two characters are six bytes in UTF-8, which GBK reads as three two-byte characters, so
    // the damage can be undone without losing a byte.
    const std::string twice = platform::os::gbkToUtf8(once);  // UTF-8 bytes read as GBK, encoded again
    EXPECT_EQ(repairDoubleEncodedText(twice.c_str()), once);
    // Correct text has to pass through unchanged, so running the repair again does no harm.
    EXPECT_EQ(repairDoubleEncodedText(once.c_str()), once);
    EXPECT_EQ(repairDoubleEncodedText("plain"), "plain");
    EXPECT_EQ(repairDoubleEncodedText(nullptr), "");
}

TEST_F(TriggerLineDataTest, RowReaderFindsOnTimeTargetByNameAndReadsNullsAsZero) {
    StrategyTriggerLine l = makeLine(20);
    ASSERT_EQ(insertTriggerLine(pdb, l), 0);
    exec("UPDATE future_strategy_trigerline SET on_time_target = 42, cancel_order_error_id = NULL WHERE id = 20");
    // Taken before the statements are created, so both are destroyed while the lock is still held.
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    {
        CachedStatement st(pdb, "SELECT * FROM future_strategy_trigerline WHERE id = 20");
        ASSERT_EQ(st.step(), SQLITE_ROW);
        // The reader works on the statement's current row, so step() has to return SQLITE_ROW
        // first.
        auto line = readTriggerLineRow(st.get());
        EXPECT_EQ(line->on_time_target, 42);
        EXPECT_EQ(line->cancel_order_error_id, 0);
        EXPECT_EQ(line->trigged_time, 0);
    }
    // A row of an older table without the column reads 0.
    CachedStatement old(pdb, "SELECT id, user_id, account_id, strategy_id, leg_id, contract, multileg_contract_id, "
                             "horizon_type, status, x1, y1, x2, y2, trigged_action, trigged_position, trigged_offset, "
                             "trigged_desc, action_strategy_id, action_strategy_name, action_strategy_leg_id, "
                             "action_strategy_leg_name, is_on_time, on_time_long, trigged_time, order_ref, "
                             "order_sys_id, order_sys_id2, order_status, order_insert_time, cancel_order_error_id, "
                             "cancel_order_error_msg, created_date, last_updated_date, order_time_condition "
                             "FROM future_strategy_trigerline WHERE id = 20");
    ASSERT_EQ(old.step(), SQLITE_ROW);
    // The stored row still holds 42; the 0 comes from the column being absent from this SELECT.
    EXPECT_EQ(readTriggerLineRow(old.get())->on_time_target, 0);
}

TEST_F(TriggerLineDataTest, ActiveLinesGetTheirMultilegContract) {
    MultilegContract c;
    c.id = 9;
    setText(c.user_id, "u1");
    setText(c.account_id, "A1");
    // The first leg has no priceMode and the second has 2, so the check on legs[1] shows that the
    // value lands on the right leg.
    setText(c.leg_list, R"([{"contract":"rb2510","num":1,"direction":1},{"contract":"rb2601","num":2,"direction":-1,"priceMode":2}])");
    ASSERT_EQ(storeMultilegContract(pdb, c), 1);
    StrategyTriggerLine l = makeLine(30);
    // The id is the link to the contract stored above; loading the line follows it and attaches
    // the contract.
    l.multileg_contract_id = 9;
    ASSERT_EQ(insertTriggerLine(pdb, l), 0);
    TriggerLineMap map;
    ASSERT_EQ(loadActiveTriggerLines(pdb, "u1", "A1", map), 1);
    StrategyTriggerLine* line = map.find(TriggerLineMap::Key("30"));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->multilegContract, nullptr);
    // leg_count was never set on the stored contract, so 2 has to come from parsing leg_list.
    EXPECT_EQ(line->multilegContract->leg_count, 2);
    EXPECT_EQ(line->multilegContract->legs[1].priceMode, 2);
    // The attached contract is a raw pointer that the test frees itself, while the line can still
    // be reached through the map.
    delete line->multilegContract;
    map.clear();
}
