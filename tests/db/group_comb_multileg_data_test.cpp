/*
 * Writes account groups, follow strategies, option combinations and multileg contracts through
 * their store functions and checks what comes back. Raw SQL through the fixture forces states or
 * inspects columns that those functions don't show. The three suite names are aliases of one
 * fixture type, so they share its database handle and SQL helpers. Steps inside a test build on
 * each other: later counts depend on rows that earlier lines inserted, rebound or deleted.
 */
#include "db_data_fixture.h"

#include "shared/records/qk_trade_records.h"
#include "db/account_group_data.h"
#include "db/multileg_contract_data.h"
#include "db/stock_option_comb_data.h"
#include "db/strategy_data.h"
#include "platform/os/code_page.h"

using AccountGroupDataTest = DbDataTest;
using StockOptionCombDataTest = DbDataTest;
using MultilegContractDataTest = DbDataTest;

namespace {

// Keeps member_count as requested but fills at most 16 slots. makeGroup(1, 17) therefore claims 17
// members while only ACC00 to ACC15 are filled, which is how the save gets an oversized count.
AccountGroup makeGroup(int64_t id, int members) {
    AccountGroup g;
    std::memset(&g, 0, sizeof g);
    g.id = id;
    setText(g.group_name, "G");
    g.member_count = members;
    for (int i = 0; i < members && i < 16; ++i) {
        std::snprintf(g.members[i].account_id, 33, "ACC%02d", i);
        g.members[i].ratio = 0.1 * (i + 1);
    }
    return g;
}

// Must return void because ASSERT_EQ leaves the function with a plain return. A failed insert ends
// only this helper, and the calling test runs on. The sequence is set equal to the id, so a later
// lookup of strategy 22 can expect 22.
void insertFollowStrategy(ProgramDatabase& pdb, int64_t id, const char* account, int64_t group, int64_t source,
                          const char* name) {
    FutureStrategy s;
    s.id = id;
    setText(s.user_id, "u1");
    setText(s.account_id, account);
    s.sequence = static_cast<int32_t>(id);
    s.follow_group_id = group;
    s.follow_source_strategy_id = source;
    setText(s.strategy_name, name);
    ASSERT_EQ(insertStrategy(pdb, s), 0);
}

}  // namespace

TEST_F(AccountGroupDataTest, SaveKeepsSixteenMembersWithExactRatios) {
    ASSERT_EQ(saveAccountGroup(pdb, makeGroup(1, 17)), 0);
    ASSERT_EQ(saveAccountGroup(pdb, makeGroup(2, 0)), 0);
    // Group 2 was saved without members. These direct inserts bypass the save and give it 20 rows,
    // seq 0 to 19, so the limit of 16 is checked on the read path too.
    exec("INSERT INTO account_group_member (group_id, account_id, ratio, seq) VALUES (2, 'X', 1, 0)");
    for (int i = 1; i < 20; ++i) {
        const std::string sql = "INSERT INTO account_group_member (group_id, account_id, ratio, seq) VALUES (2, 'Y" +
                                std::to_string(i) + "', 1, " + std::to_string(i) + ")";
        exec(sql.c_str());
    }
    std::vector<AccountGroup> groups;
    ASSERT_EQ(queryAccountGroups(pdb, groups), 2);
    EXPECT_EQ(groups[0].member_count, 16);
    // Exact comparison works because makeGroup computes the same expression, 0.1 * 3. As a double
    // that differs from the literal 0.3, so the expected value must stay in this form.
    EXPECT_EQ(groups[0].members[2].ratio, 0.1 * 3);
    EXPECT_STREQ(groups[0].members[15].account_id, "ACC15");
    EXPECT_EQ(groups[1].member_count, 16);
    EXPECT_STREQ(groups[1].members[0].account_id, "X");
    EXPECT_EQ(deleteAccountGroup(pdb, 1), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM account_group_member WHERE group_id = 1"), 0);
}

TEST_F(AccountGroupDataTest, BoundStrategiesAndFollowers) {
    // Two names of 100 characters and a comma need 201 characters, more than the 192 of the
    // buffer. The list then ends after the first whole name, while the returned count still says
    // 2.
    const std::string longName(100, 'n');
    insertFollowStrategy(pdb, 1, "A1", 9, 0, longName.c_str());
    insertFollowStrategy(pdb, 2, "A1", 9, 0, longName.c_str());
    for (int id = 3; id <= 6; ++id) insertFollowStrategy(pdb, id, "A1", 8, 0, "s");
    insertFollowStrategy(pdb, 7, "A1", 8, 0, "s");
    insertFollowStrategy(pdb, 8, "A1", 8, 0, "s");
    char names[192];
    EXPECT_EQ(countStrategiesBoundToGroup(pdb, 9, names, sizeof names), 2);
    EXPECT_EQ(std::string(names), longName);
    EXPECT_EQ(countStrategiesBoundToGroup(pdb, 8, names, sizeof names), 6);
    // Here the buffer has ample room, yet only four of the six names are listed: the number of
    // names has its own limit, apart from the count.
    EXPECT_STREQ(names, "s,s,s,s");
    BoundStrategyItem items[64];
    EXPECT_EQ(queryStrategiesBoundToGroup(pdb, 8, items), 6);
    EXPECT_EQ(updateStrategyFollowGroup(pdb, 3, 0), 1);
    EXPECT_EQ(updateStrategyFollowGroup(pdb, 4, 0, "B2"), 0);  // scoped to another account
    // Only strategy 3 left group 8. The call for strategy 4 named account B2, matched no row and
    // left it bound, so 6 - 1 = 5 remain.
    EXPECT_EQ(queryStrategiesBoundToGroup(pdb, 8, items), 5);

    insertFollowStrategy(pdb, 20, "F1", 0, 1, "c");
    insertFollowStrategy(pdb, 21, "F1", 0, 1, "c");
    insertFollowStrategy(pdb, 22, "F2", 0, 1, "c");
    markStrategyDeleted(pdb, "u1", "F2", 22);
    char accounts[16][33];
    // Strategies 20 and 21 share account F1, which is reported once. F2 is left out because its
    // only follower, 22, was marked deleted.
    EXPECT_EQ(queryFollowMemberAccounts(pdb, 1, accounts), 1);
    EXPECT_STREQ(accounts[0], "F1");
    char account[33];
    int32_t sequence = 0;
    // Marking a strategy deleted keeps its row, so this lookup still finds 22 although the
    // follower query skips it.
    EXPECT_TRUE(queryStrategyAccountAndSequence(pdb, 22, account, sizeof account, &sequence));
    EXPECT_STREQ(account, "F2");
    EXPECT_EQ(sequence, 22);
    EXPECT_FALSE(queryStrategyAccountAndSequence(pdb, 999, account, sizeof account, &sequence));
}

TEST_F(StockOptionCombDataTest, OpenCombinationsAreReadUpToThirtyTwo) {
    for (int i = 0; i < 40; ++i) {
        StrategyCombRecord r;
        std::snprintf(r.id, sizeof r.id, "%d", 1000 + i);
        setText(r.user_id, "u1");
        setText(r.account_id, "A1");
        setText(r.strategy_id, "77");
        // A reference of blanks is stored as NULL, checked below on id 1000.
        setText(r.comb_action_ref, i == 0 ? "   " : "ref");
        r.leg_seq_a = i == 1 ? -1 : 0;
        ASSERT_EQ(insertStrategyComb(pdb, r), 1);
    }
    EXPECT_TRUE(scalarIsNull("SELECT comb_action_ref FROM stock_option_strategy_comb WHERE id = 1000"));
    // NULLs are forced by SQL to check the defaults on reading: -1 for both leg sequences and an
    // empty type. Row 1002 is the third inserted, hence records[2].
    exec("UPDATE stock_option_strategy_comb SET comb_strategy_type = NULL, leg_seq_a = NULL, leg_seq_b = NULL "
         "WHERE id = 1002");
    StrategyCombRecord records[32];
    int count = -1;
    EXPECT_EQ(queryFutureStrategyCombList(pdb, "u1", "A1", "77", records, &count), 32);
    EXPECT_EQ(count, 32);
    EXPECT_EQ(records[2].leg_seq_a, -1);
    EXPECT_EQ(records[2].leg_seq_b, -1);
    EXPECT_STREQ(records[2].comb_strategy_type, "");
    exec("UPDATE stock_option_strategy_comb SET status = 1");
    EXPECT_EQ(queryFutureStrategyCombList(pdb, "u1", "A1", "77", records, &count), 0);
    // Every row has status 1 by now and is hidden from the list query, but deleting by id still
    // finds 1005.
    EXPECT_EQ(deleteStrategyComb(pdb, "u1", "A1", "77", "1005"), 1);
}

TEST_F(StockOptionCombDataTest, CombActionRowsDescribeTheAction) {
    QKCombAction split{};
    split.combDirection = 1;
    split.direction = 1;
    split.actionStatus = 'x';
    setText(split.statusMsg, platform::os::utf8ToGbk("已拆分").c_str());
    // The blank strategy id is stored as NULL, which is how the query below picks out this row.
    EXPECT_EQ(saveCombAction(pdb, &split, "u1", "A1", "  "), 1);
    QKCombAction combine{};
    combine.actionStatus = '0';
    EXPECT_EQ(saveCombAction(pdb, &combine, "u1", "A1", "77"), 1);
    EXPECT_EQ(saveCombAction(pdb, nullptr, "u1", "A1", "77"), -1);
    // In SQL, || gives NULL as soon as one operand is NULL, so this also proves that all four
    // columns were filled. The unknown status 'x' gets the fallback text, and the GBK message
    // comes back as UTF-8.
    EXPECT_EQ(scalarText("SELECT comb_direction || direction || status_desc || error_msg FROM "
                         "stock_option_strategy_ctp_comb_action WHERE strategy_id IS NULL"),
              "un_comboSELL未知已拆分");
    EXPECT_EQ(scalarText("SELECT comb_direction || status_desc FROM stock_option_strategy_ctp_comb_action WHERE "
                         "strategy_id = 77"),
              "combo全部成交");
}

TEST_F(MultilegContractDataTest, StoreQueryAndLegRules) {
    MultilegContract c;
    c.id = 55;
    setText(c.user_id, "u1");
    setText(c.account_id, "A1");
    setText(c.watchlist_id, "0");
    setText(c.name, platform::os::utf8ToGbk("跨期价差").c_str());
    c.class_ = 3;
    // Five legs go in and four are kept. The second has an empty contract but still holds its
    // place, so its num is read from legs[1]. Sequences count from 0, and a missing priceMode
    // reads as 0.
    setText(c.leg_list, R"([{"contract":"a"},{"contract":"","num":2},{"contract":"c"},{"contract":"d"},{"contract":"e"}])");
    ASSERT_EQ(storeMultilegContract(pdb, c), 1);
    // Storing the same contract again replaces its row, so the count stays 1.
    ASSERT_EQ(storeMultilegContract(pdb, c), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM future_multileg_contract"), 1);
    auto back = loadMultilegContract(pdb, "u1", "A1", 55);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->name, c.name);
    EXPECT_EQ(back->class_, 3);
    EXPECT_EQ(back->leg_count, 4);
    EXPECT_EQ(back->legs[1].num, 2);
    EXPECT_EQ(back->legs[3].sequence, 3);
    EXPECT_EQ(back->legs[0].priceMode, 0);
    // a second store of what was read keeps the texts as they were
    setText(c.leg_list, platform::os::utf8ToGbk(R"([{"contract":"a","name":"甲"}])").c_str());
    storeMultilegContract(pdb, c);
    auto once = loadMultilegContract(pdb, "u1", "A1", 55);
    storeMultilegContract(pdb, *once);
    EXPECT_STREQ(loadMultilegContract(pdb, "u1", "A1", 55)->leg_list, c.leg_list);
    EXPECT_STREQ(loadMultilegContract(pdb, "u1", "A1", 55)->name, c.name);
    EXPECT_TRUE(multilegContractExists(pdb, "u1", "A1", "55"));
    EXPECT_FALSE(multilegContractExists(pdb, "u1", "A1", "5x"));
    EXPECT_FALSE(multilegContractExists(pdb, "u1", "B2", "55"));
    setText(c.leg_list, "not json");
    storeMultilegContract(pdb, c);
    // A leg list that can't be parsed doesn't stop the contract from loading; it just has no legs.
    // An unknown id gives nullptr instead.
    EXPECT_EQ(loadMultilegContract(pdb, "u1", "A1", 55)->leg_count, 0);
    EXPECT_EQ(loadMultilegContract(pdb, "u1", "A1", 56), nullptr);
}
