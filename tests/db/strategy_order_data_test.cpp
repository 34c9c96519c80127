/*
 * Stores trades, orders, batch orders, leg orders and strategy legs through the data-access
 * functions, then reads the tables back with SQL to pin row keys, stored texts and return values.
 * Two builders supply the input: a strategy with id 7 for user u1 and account A1, and a trade with
 * given exchange, id and day. Event contexts and batch orders point into the test's own strategy
 * object, so that object has to outlive the calls. Success is not reported the same way
 * everywhere: some functions return 0, others the number of rows.
 */
#include "db_data_fixture.h"

#include "db/order_history_rows.h"
#include "db/strategy_order_data.h"

namespace {

// Leg ids run from 70, so leg 0 is 70 on IF2512 and leg 1 is 71 on IF2603. Tests take pointers to
// the legs only after the strategy has been returned.
FutureStrategy strategyWithLegs(int legs) {
    FutureStrategy s;
    s.id = 7;
    setText(s.user_id, "u1");
    setText(s.account_id, "A1");
    s.leg_count = legs;
    for (int i = 0; i < legs; ++i) {
        initStrategyLeg(&s.legs[i]);
        s.legs[i].id = 70 + i;
        setText(s.legs[i].user_id, "u1");
        setText(s.legs[i].account_id, "A1");
        s.legs[i].strategy_id = 7;
        setText(s.legs[i].contract, i == 0 ? "IF2512" : "IF2603");
        setText(s.legs[i].contract_name, "IF");
    }
    return s;
}

QKTradeData trade(const char* exchange, const char* id, const char* day) {
    QKTradeData t{};
    setText(t.ExchangeID, exchange);
    setText(t.TradeID, id);
    setText(t.TradingDay, day);
    t.offsetFlag = 2;
    t.HedgeFlag = '1';
    return t;
}

}  // namespace

using StrategyOrderDataTest = DbDataTest;

TEST_F(StrategyOrderDataTest, TradeRowKeySeparatesAccountsAndDaysAndDeduplicates) {
    FutureStrategy s = strategyWithLegs(1);
    StrategyEventContext mine = makeStrategyEventContext(&s, &s.legs[0], nullptr);
    StrategyEventContext other = mine;
    other.accountId = "B2";
    const QKTradeData t = trade("SHFE", "   123", "20251215");
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    EXPECT_EQ(insertTrade(pdb, &t, mine), 0);
    EXPECT_EQ(insertTrade(pdb, &t, mine), 0);  // reported twice: one row
    EXPECT_EQ(insertTrade(pdb, &t, other), 0);  // the other side of the same trade
    // The trade id repeats with another trading day, so the day has to be part of the key.
    const QKTradeData nextYear = trade("SHFE", "   123", "20261215");
    EXPECT_EQ(insertTrade(pdb, &nextYear, mine), 0);
    EXPECT_EQ(insertTrade(pdb, nullptr, mine), -1);
    CachedStatement st(pdb, "SELECT COUNT(*), MIN(offset_flag), MIN(hedge_flag) FROM future_strategy_ctp_trade");
    ASSERT_EQ(st.step(), SQLITE_ROW);
    // Four inserts succeed but three rows remain: A1 and B2 on 20251215, and A1 on 20261215.
    EXPECT_EQ(st.int64(0), 3);
    // The rows share one offset and hedge flag; MIN only fits them into the single aggregate row.
    // Trade offset 2 gives the text that batch offset 3 gives further down, so the two codes are
    // not interchangeable.
    EXPECT_STREQ(st.text(1), "CLOSE_TODAY");
    EXPECT_STREQ(st.text(2), "1");
}

TEST_F(StrategyOrderDataTest, SuccessiveOrderStatesLeaveOneRowWithTheLastState) {
    FutureStrategy s = strategyWithLegs(1);
    StrategyEventContext c = makeStrategyEventContext(&s, &s.legs[0], nullptr);
    QKOrderData o{};
    setText(o.OrderRef, "1215000007");
    setText(o.TradingDay, "20251215");
    // A flag without a known text is stored as UNKNOWN and does not make the insert fail.
    o.CombOffsetFlag[0] = '9';
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    for (int status : {2, 3, 4}) {
        o.status = status;
        EXPECT_EQ(insertStrategyCtpOrder(pdb, &o, c), 0);
    }
    // An order reference that is not a number is refused with -1 and leaves no row, so the count
    // below stays 1.
    setText(o.OrderRef, "abc");
    EXPECT_EQ(insertStrategyCtpOrder(pdb, &o, c), -1);
    // A null order returns 0, whereas a null trade or batch order returns -1.
    EXPECT_EQ(insertStrategyCtpOrder(pdb, nullptr, c), 0);
    CachedStatement st(pdb, "SELECT COUNT(*), MAX(order_status), MAX(comb_offset_flag), MAX(trigerline_id) "
                            "FROM future_strategy_ctp_order");
    ASSERT_EQ(st.step(), SQLITE_ROW);
    EXPECT_EQ(st.int64(0), 1);
    EXPECT_EQ(st.int64(1), 4);
    EXPECT_STREQ(st.text(2), "UNKNOWN");
    EXPECT_STREQ(st.text(3), "");
}

TEST_F(StrategyOrderDataTest, BatchRowTakesTheSingleLegsContract) {
    for (int legs : {1, 2}) {
        FutureStrategy s = strategyWithLegs(legs);
        StrategyBatchOrder b;
        b.id = 100 + legs;
        b.pStrategy = &s;
        // Batch 101 has one leg and offset 3, batch 102 has two legs and offset 7, an offset with
        // no text of its own. With two legs no single contract fits the row, so the column stays
        // empty.
        b.offset = legs == 2 ? 7 : 3;
        EXPECT_EQ(insertStrategyBatchOrder(pdb, &b), 1);
    }
    EXPECT_EQ(scalarText("SELECT contract FROM future_strategy_batch_order WHERE id = 101"), "IF2512");
    EXPECT_EQ(scalarText("SELECT comb_offset_flag FROM future_strategy_batch_order WHERE id = 101"), "CLOSE_TODAY");
    EXPECT_EQ(scalarText("SELECT contract FROM future_strategy_batch_order WHERE id = 102"), "");
    EXPECT_EQ(scalarText("SELECT comb_offset_flag FROM future_strategy_batch_order WHERE id = 102"), "UNKNOWN");
    EXPECT_EQ(insertStrategyBatchOrder(pdb, nullptr), -1);
}

TEST_F(StrategyOrderDataTest, AFilledBatchIsListedAtTheStrategysLastTradeTime) {
    FutureStrategy s = strategyWithLegs(1);
    s.eventTime = 0;  // a strategy no auto-trade steps
    s.lastTradeTime = 1717983000;
    StrategyBatchOrder b;
    b.id = 201;
    b.pStrategy = &s;
    b.trade_volume = 1;
    b.trade_price = 3474;
    b.amount = 34740;
    ASSERT_EQ(insertStrategyBatchOrder(pdb, &b), 1);
    const auto rows = loadBatchOrderRows(pdb, "u1", "A1", 7);
    ASSERT_EQ(rows.size(), 1u);
    // With eventTime at 0 the listed time has to come from lastTradeTime.
    EXPECT_EQ(rows[0].created_date, 1717983000);
    EXPECT_EQ(rows[0].trade_price, 3474);
}

TEST_F(StrategyOrderDataTest, LegOrderWithoutCreationTimeGetsTheTimeOfWriting) {
    FutureStrategy s = strategyWithLegs(1);
    StrategyBatchOrder b;
    b.id = 5;
    b.pStrategy = &s;
    StrategyBatchLegOrder o;
    o.id = 1;
    o.pBatchOrder = &b;
    o.leg = &s.legs[0];
    EXPECT_EQ(insertStrategyBatchLegOrder(pdb, o), 0);
    o.id = 2;
    o.created_date = 1600000000;
    EXPECT_EQ(insertStrategyBatchLegOrder(pdb, o), 0);
    // The time of writing comes from the clock, so only a lower bound can be checked; order 2
    // brought its own time and keeps it exactly.
    EXPECT_GT(scalar("SELECT created_date FROM future_strategy_leg_order WHERE id = 1"), 1700000000);
    EXPECT_EQ(scalar("SELECT created_date FROM future_strategy_leg_order WHERE id = 2"), 1600000000);
    EXPECT_EQ(scalar("SELECT leg_id FROM future_strategy_leg_order WHERE id = 2"), 70);
    // Two leg orders are stored, yet the count is 0: rows of this table are not what
    // countStrategyOrders counts.
    EXPECT_EQ(countStrategyOrders(pdb, s), 0);
}

TEST_F(StrategyOrderDataTest, LegReplaceAndDelete) {
    FutureStrategy s = strategyWithLegs(1);
    s.legs[0].price_mode = 2;
    EXPECT_EQ(replaceStrategyLeg(pdb, s.legs[0]), 0);
    s.legs[0].status = 3;
    EXPECT_EQ(replaceStrategyLeg(pdb, s.legs[0]), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM future_strategy_leg"), 1);
    // Packs both columns into one number: status 3 * 10 + price_mode 2 = 32, so the second save
    // replaced the status and kept the mode.
    EXPECT_EQ(scalar("SELECT status * 10 + price_mode FROM future_strategy_leg"), 32);
    // The account is part of the key: B2 matches no row, and the leg is still there for the next
    // call to delete.
    EXPECT_EQ(deleteStrategyLeg(pdb, "u1", "B2", 70), 0);
    EXPECT_EQ(deleteStrategyLeg(pdb, "u1", "A1", 70), 1);
}
