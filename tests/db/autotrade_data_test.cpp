/*
 * Runs the auto-trade database functions against a test database: adding, changing status,
 * loading, saving settings and results, and deleting together with strategies. A helper builds an
 * auto-trade in memory, the function under test writes it, and the outcome is read back by plain
 * SQL or by the loaders. User and account take part in the lookups, so several tests repeat a call
 * with a foreign key and expect nothing to be found or changed.
 */
#include "db_data_fixture.h"

#include "db/autotrade_data.h"
#include "db/strategy_data.h"

using tillerbay::ZRAutoTrade;

namespace {

// The type must be one the factory knows, because the result is used at once and the factory
// returns null for other codes.
AutoTradePtr makeAutoTrade(int64_t id, const char* account = "A1", int32_t type = 1) {
    AutoTradePtr a(tillerbay::createAutoTradeByType(type));
    a->id = id;
    setText(a->userId, "u1");
    setText(a->accountId, account);
    setText(a->contract, "rb2510");
    a->isEnabled = 1;
    return a;
}

}  // namespace

class AutotradeDataTest : public DbDataTest {
protected:
    // The base class has to set up first, as exec needs its database. The row makes A1 an account
    // of u1, which the loads check.
    void SetUp() override {
        DbDataTest::SetUp();
        exec("INSERT INTO user_trade_account (id, user_id) VALUES ('A1', 'u1')");
    }
};

TEST_F(AutotradeDataTest, AddSetsSequenceAndFailsOnceWithoutLeavingATransaction) {
    AutoTradePtr a = makeAutoTrade((int64_t{3} << 32) + 17);
    EXPECT_EQ(addAutotrade(pdb, *a), 0);
    // The sequence is the low 32 bits of the id: 3 * 2^32 + 17 gives 17.
    EXPECT_EQ(a->sequence, 17);
    EXPECT_EQ(scalar("SELECT status FROM future_autotrade"), 1);
    // The second insert repeats the id and fails. The BEGIN that follows would itself fail if that
    // attempt had left a transaction open.
    EXPECT_EQ(addAutotrade(pdb, *a), -1);
    EXPECT_NO_THROW(exec("BEGIN; COMMIT;"));
}

TEST_F(AutotradeDataTest, AStatementThatCannotBePreparedIsAFailedInsert) {
    exec("DROP TABLE future_autotrade");
    EXPECT_EQ(addAutotrade(pdb, *makeAutoTrade(1)), -1);
    EXPECT_NO_THROW(exec("BEGIN; COMMIT;")) << "no transaction left open";
}

TEST_F(AutotradeDataTest, StatusOperationsMapTheirFlags) {
    AutoTradePtr a = makeAutoTrade(1);
    ASSERT_EQ(addAutotrade(pdb, *a), 0);
    // The three flags after the id are 1, 0, 1 and are stored as status 2; with all three at 0 the
    // status becomes 0.
    EXPECT_EQ(updateAutotradeStatus(pdb, "u1", "A1", 1, 1, 0, 1), 1);
    EXPECT_EQ(scalar("SELECT status FROM future_autotrade"), 2);
    updateAutotradeStatus(pdb, "u1", "A1", 1, 0, 0, 0);
    EXPECT_EQ(scalar("SELECT status FROM future_autotrade"), 0);
    EXPECT_EQ(setAutotradeStatus(pdb, "u1", "A1", 1, 2), 1);
    // Packs three flags into one number, so 1 reads as 0, 0, 1: setting status 2 turns on
    // is_archived and turns off the other two.
    EXPECT_EQ(scalar("SELECT is_enabled * 100 + is_can_open * 10 + is_archived FROM future_autotrade"), 1);
    EXPECT_EQ(setAutotradeStatus(pdb, "u1", "B2", 1, 1), 0);  // another account's key changes nothing
}

TEST_F(AutotradeDataTest, LoadsAreScopedToTheUsersAccounts) {
    ASSERT_EQ(addAutotrade(pdb, *makeAutoTrade(1)), 0);
    ASSERT_EQ(addAutotrade(pdb, *makeAutoTrade(2, "PAPERCTP")), 0);
    ASSERT_EQ(addAutotrade(pdb, *makeAutoTrade(3, "Z9")), 0);
    // Type 3 has no class, so the helper could not build it. The row is added as type 1 and
    // changed in the table.
    exec("UPDATE future_autotrade SET autotrade_type = 3 WHERE id = 3");
    auto mine = loadAutotrades(pdb, "u1", "A1");
    // The result is grouped by contract, so this counts contracts and the next line counts the
    // auto-trades of one contract.
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine["rb2510"].size(), 1u);
    EXPECT_EQ(loadAutotrades(pdb, "u1", "PAPERCTP").size(), 1u);
    EXPECT_TRUE(loadAutotrades(pdb, "someone", "PAPERCTP").empty()) << "another user's simulated auto-trades";
    // A further simulated account has no account row either: its rows are the user's own too.
    ASSERT_EQ(addAutotrade(pdb, *makeAutoTrade(4, "PAPERCTP2")), 0);
    EXPECT_TRUE(loadAutotrades(pdb, "u1", "PAPERCTP2").empty()) << "without a row it is no account of the user";
    // UserRows drops the need for an account row and goes by the user stored in the auto-trade
    // itself. The next line shows that another user still gets nothing.
    EXPECT_EQ(loadAutotrades(pdb, "u1", "PAPERCTP2", AutoTradeOwnership::UserRows).size(), 1u);
    EXPECT_TRUE(loadAutotrades(pdb, "someone", "PAPERCTP2", AutoTradeOwnership::UserRows).empty());
    EXPECT_TRUE(loadAutotrades(pdb, "u2", "A1").empty());  // not one of u2's accounts
    EXPECT_TRUE(loadAutotrades(pdb, "u1", "Z9").empty());
    EXPECT_EQ(loadAutotrade(pdb, "u1", "Z9", 3), nullptr);  // kind without a class
    EXPECT_EQ(loadAutotrade(pdb, "u2", "A1", 1), nullptr);
    EXPECT_NE(loadAutotrade(pdb, "u1", "A1", 1), nullptr);
}

TEST_F(AutotradeDataTest, SettingsAndResultsRoundTrip) {
    AutoTradePtr a = makeAutoTrade(5);
    ASSERT_EQ(addAutotrade(pdb, *a), 0);
    a->workingHoursConfig = "900-1130;1330-1500";
    a->initStopTick = 12;
    setText(a->memo, "");
    EXPECT_EQ(updateAutotradeSettings(pdb, *a), 1);
    // An empty memo is stored as NULL and must come back as an empty string, which is checked
    // after loading.
    EXPECT_TRUE(scalarIsNull("SELECT memo FROM future_autotrade"));
    a->strategyCount = 4;
    a->totalFinalGainLoss = -12.5;
    // Here 0 means success, while the settings updates around it answer 1.
    EXPECT_EQ(updateAutoTradeResult(pdb, *a), 0);
    AutotradeRuleSet rules;
    rules.isA0 = true;
    rules.a1 = 7;
    EXPECT_EQ(updateAutotradeDefaultStrategySetting(pdb, "u1", "A1", 5, serializeAutotradeRuleSet(rules).c_str()), 1);
    AutoTradePtr b = loadAutotrade(pdb, "u1", "A1", 5);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->memo, "");
    EXPECT_EQ(b->initStopTick, 12);
    EXPECT_EQ(b->strategyCount, 4);
    EXPECT_EQ(b->totalFinalGainLoss, -12.5);
    ASSERT_EQ(b->workingHours.size(), 2u);
    // The text 900-1130;1330-1500 is split into two pairs of whole numbers, and the second is
    // (1330, 1500).
    EXPECT_EQ(b->workingHours[1], std::make_pair(1330, 1500));
    ASSERT_NE(b->ruleSet, nullptr);
    EXPECT_EQ(b->ruleSet->a1, 7);
    ZRAutoTrade copy(*b);
    EXPECT_EQ(copy.ruleSet, nullptr);  // a snapshot never shares the rule set
    EXPECT_EQ(copy.workingHours.size(), 2u);
}

TEST_F(AutotradeDataTest, DeleteWithStrategiesRemovesLinesLegsAndStrategies) {
    FutureStrategy s;
    s.id = 70;
    setText(s.user_id, "u1");
    setText(s.account_id, "A1");
    s.autotrade_id = 5;
    s.status = 3;
    s.final_close_time = 1700000000;
    s.leg_count = 1;
    initStrategyLeg(&s.legs[0]);
    s.legs[0].id = 700;
    setText(s.legs[0].user_id, "u1");
    setText(s.legs[0].account_id, "A1");
    s.legs[0].autotrade_id = 5;
    ASSERT_EQ(insertStrategy(pdb, s), 0);
    // Status and close time are written once the row exists, so that the loader below finds a
    // closed strategy.
    setStrategyStatusAndCloseTime(pdb, s);
    // The line names only strategy 70 and no auto-trade, so the deletion has to find it through
    // the strategy.
    exec("INSERT INTO future_strategy_trigerline (id, user_id, account_id, strategy_id) VALUES (1, 'u1', 'A1', 70)");
    std::vector<std::shared_ptr<FutureStrategy>> closed;
    loadClosedStrategiesOfAutotrade(pdb, "u1", "A1", 5, closed);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0]->final_close_time, 1700000000);
    // No row for auto-trade 5 is inserted in this test, so the strategies and legs are found by
    // their own autotrade_id.
    EXPECT_EQ(deleteAutotradeWithStrategies(pdb, "u1", "A1", 5), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM future_strategy_trigerline"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM future_strategy_leg"), 0);
}

TEST_F(AutotradeDataTest, FactoryKnowsItsCodes) {
    for (int code : {1, 2, 4, 5, 6, 35, 36, 37}) {
        std::unique_ptr<ZRAutoTrade> a(tillerbay::createAutoTradeByType(code));
        ASSERT_NE(a, nullptr) << code;
        EXPECT_EQ(a->autotradeType, code);
    }
    // Codes without a class give null rather than a default object, so callers have to check the
    // result.
    for (int code : {0, 3, 10, 16}) EXPECT_EQ(tillerbay::createAutoTradeByType(code), nullptr) << code;
}
