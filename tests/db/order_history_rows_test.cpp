/*
 * Checks which stored order rows the loaders return for one user and account, and how a batch
 * order lands in its record. Rows go in by plain SQL, so each one can miss a single condition of
 * the query, and the loader's result shows which survived.
 */
#include "db_data_fixture.h"

#include "db/order_history_rows.h"

using OrderHistoryRowsTest = DbDataTest;

TEST_F(OrderHistoryRowsTest, OpenLegOrdersNeedAReferenceAndAnUnfilledVolume) {
    exec("INSERT INTO future_strategy_leg_order (id, user_id, account_id, strategy_id, contract, origin_volume, "
         "trade_volume, order_ref, created_date) VALUES "
         "(1, 'u1', 'A1', 7, 'rb2510', 3, 1, '1215000001', 100), "
         "(2, 'u1', 'A1', 7, 'rb2510', 3, 3, '1215000002', 100), "
         "(3, 'u1', 'A1', 7, 'rb2510', 3, 0, '', 100), "
         "(4, 'u1', 'A1', 7, 'rb2510', 3, 0, '1215000004', 50), "
         "(5, 'u1', 'B2', 7, 'rb2510', 3, 0, '1215000005', 100)");
    // Only row 1 passes: row 2 is filled (3 of 3), row 3 has no reference, row 4 dates from 50,
    // before the bound of 100, and row 5 belongs to B2.
    auto rows = loadOpenLegOrdersForClaim(pdb, "u1", "A1", 100);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_STREQ(rows[0].order_ref, "1215000001");
    auto traded = loadTradedLegOrders(pdb, "u1", "A1", 7);
    EXPECT_EQ(traded.size(), 2u);
}

TEST_F(OrderHistoryRowsTest, BatchRowsFillTheWireRecord) {
    exec("INSERT INTO future_strategy_batch_order (id, user_id, account_id, strategy_id, amount, memo, order_sys_id2, "
         "created_date) VALUES (42, 'u1', 'A1', 7, 10.5, 'm', 'skip', 1700000000), "
         "(43, 'u1', 'A1', 7, 0, 'zero', '', 1700000001)");
    auto rows = loadBatchOrderRows(pdb, "u1", "A1", 7);
    // Row 43 is left out: its amount is 0.
    ASSERT_EQ(rows.size(), 1u);
    // The record starts with the id as text, so its first bytes read as a C string.
    const auto* bytes = reinterpret_cast<const char*>(&rows[0]);
    EXPECT_STREQ(bytes, "42");
    EXPECT_EQ(rows[0].amount, 10.5);
    EXPECT_EQ(rows[0].created_date, 1700000000);
    EXPECT_STREQ(rows[0].memo, "m");
}
