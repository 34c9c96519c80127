// Trading accounts, position-import flags and stock-option underlyings.
#include "db/trade_account_data.h"

#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"
#include "broker/interface_libraries.h"
#include "db/cppsqlite3.h"
#include "db/program_database.h"
#include "platform/os/code_page.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

namespace {

class TradeAccountDataTest : public testing::Test {
protected:
    void SetUp() override { openTestDatabase(pdb, folder); }

    // Builds an account record in memory only; a test has to save it. `kind` becomes
    // exchange_type, which decides the interface paths on loading and takes part in the listing
    // order.
    static std::unique_ptr<CTPAccount> account(const char* id, const char* user, int kind, const char* investor) {
        auto a = std::make_unique<CTPAccount>();
        copyFixedText(a->id, id);
        copyFixedText(a->user_id, user);
        a->exchange_type = kind;
        copyFixedText(a->investor_id, investor);
        copyFixedText(a->broker_id, "9999");
        copyFixedText(a->password, "s3cret");
        copyFixedText(a->auth_code, "AUTH");
        copyFixedText(a->trade_address, "tcp://127.0.0.1:1");
        // A path that must not survive the round trip: after loading, trade_interface has to match
        // exchange_type instead.
        copyFixedText(a->trade_interface, "/somewhere/else.so");
        copyFixedText(a->host_node, "node1");
        // The record holds names in GBK while the table holds UTF-8, so saving and loading each
        // convert.
        copyFixedText(a->account_name, platform::os::utf8ToGbk("测试账户").c_str());
        copyFixedText(a->broker_name, platform::os::utf8ToGbk("模拟期货").c_str());
        a->is_login = 1;
        return a;
    }

    // Declared before pdb, so it is destroyed after it: the folder is removed only once the
    // database object is gone.
    DbTestFolder folder;
    ProgramDatabase pdb;
};

}  // namespace

TEST_F(TradeAccountDataTest, AnAccountRoundTripsWithNamesInUtf8AndPathsFromItsKind) {
    saveTradeAccount(pdb, *account("A1", "u1", 3, "I1"));
    // Reads the column directly, because a round trip alone would also pass if the GBK bytes were
    // stored unconverted.
    EXPECT_EQ(pdb.db.execQuery("SELECT account_name FROM user_trade_account").getStringField(0), std::string("测试账户"));

    std::unique_ptr<CTPAccount> loaded = loadTradeAccount(pdb, "A1");
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->user_id, "u1");
    EXPECT_EQ(loaded->exchange_type, 3);
    EXPECT_EQ(platform::os::gbkToUtf8(loaded->account_name), "测试账户");
    EXPECT_EQ(platform::os::gbkToUtf8(loaded->broker_name), "模拟期货");
    EXPECT_STREQ(loaded->password, "s3cret");
    EXPECT_STREQ(loaded->auth_code, "AUTH");
    EXPECT_STREQ(loaded->host_node, "node1");
    EXPECT_EQ(loaded->is_login, 1);
    EXPECT_STREQ(loaded->trade_interface, traderInterfacePath(3));
    EXPECT_STREQ(loaded->md_interface, mdInterfacePath(3));
    // An unknown id gives a null pointer, not an exception.
    EXPECT_EQ(loadTradeAccount(pdb, "nobody"), nullptr);

    // Saving again replaces the row.
    auto changed = account("A1", "u1", 5, "I1");
    saveTradeAccount(pdb, *changed);
    EXPECT_EQ(pdb.db.execScalar("SELECT count(*) FROM user_trade_account"), 1);
    loaded = loadTradeAccount(pdb, "A1");
    EXPECT_EQ(loaded->exchange_type, 5);
    EXPECT_STREQ(loaded->trade_interface, "");  // a kind without interface libraries
    EXPECT_STREQ(loaded->md_interface, "");
}

TEST_F(TradeAccountDataTest, AFailedInsertKeepsTheStoredRow) {
    auto a = account("A1", "u1", 0, "1001");
    saveTradeAccount(pdb, *a);
    {
        // The inner block releases the lock before the save below runs.
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        // Any new insert fails; the delete before it still runs.
        pdb.db.execDML("CREATE TRIGGER refuse_insert BEFORE INSERT ON user_trade_account "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    }
    // Only the investor changes, so the query below can tell the old row (1001) from the refused
    // one (2002).
    copyFixedText(a->investor_id, "2002");
    EXPECT_THROW(saveTradeAccount(pdb, *a), CppSQLite3Exception);
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    // Saving deletes the old row before inserting the new one. Without a rollback of that delete
    // the count would be 0.
    EXPECT_EQ(pdb.db.execScalar("SELECT count(*) FROM user_trade_account WHERE id = 'A1' AND investor_id = '1001'"), 1)
        << "the failed save lost the account";
    // SQLite refuses a BEGIN inside an open transaction, so this throws if the failed save did not
    // end its own.
    EXPECT_NO_THROW(pdb.db.execDML("BEGIN; COMMIT;")) << "no transaction left open";
}

TEST_F(TradeAccountDataTest, NullColumnsReadAsEmptyAndZero) {
    // Names only four columns; the ones left out take the table's defaults, and two are set to
    // NULL explicitly.
    pdb.db.execDML("INSERT INTO user_trade_account (id, user_id, is_login, host_node) VALUES ('A9', 'u1', NULL, NULL)");
    std::unique_ptr<CTPAccount> loaded = loadTradeAccount(pdb, "A9");
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->broker_id, "");
    EXPECT_STREQ(loaded->trade_address, "");
    EXPECT_STREQ(loaded->md_address, "");
    EXPECT_STREQ(loaded->host_node, "");
    EXPECT_EQ(loaded->is_login, 0);
    EXPECT_EQ(loaded->exchange_type, 0);
    // The last byte of the fixed array has to be zero so that the text is terminated within its
    // bounds.
    EXPECT_EQ(loaded->aux_text[sizeof loaded->aux_text - 1], '\0');
}

TEST_F(TradeAccountDataTest, AccountsOfAUserAreOrderedAndDeletedByInvestor) {
    saveTradeAccount(pdb, *account("A1", "u1", 2, "I2"));
    saveTradeAccount(pdb, *account("A2", "u1", 0, "I9"));
    saveTradeAccount(pdb, *account("A3", "u1", 0, "I1"));
    saveTradeAccount(pdb, *account("A4", "u2", 0, "I1"));
    saveTradeAccount(pdb, *account("A5", "u1", 0, "I1"));

    auto accounts = loadTradeAccounts(pdb, "u1");
    std::vector<std::string> ids;
    for (const auto& a : accounts) ids.emplace_back(a->id);
    // The u1 accounts come back by kind, then investor: A3 and A5 (kind 0, I1), A2 (kind 0, I9),
    // A1 (kind 2, I2). I2 sorts before I9, so A1 in last place shows that kind is compared first.
    // A3 and A5 tie on both, and their mutual order is left unchecked.
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids.back(), "A1");     // kind 2 last
    EXPECT_EQ(ids[2], "A2");         // investor I9 after I1
    // The delete goes by the record's user and investor, not its id, so passing A3 removes A5 too.
    // A4 has the same investor but belongs to u2 and stays.
    EXPECT_EQ(deleteTradeAccountByInvestor(pdb, *account("A3", "u1", 0, "I1")), 2);  // A3 and A5, not A4
    EXPECT_EQ(loadTradeAccounts(pdb, "u1").size(), 2u);
    EXPECT_NE(loadTradeAccount(pdb, "A4"), nullptr);

    // The flag is normalised: 7 is stored as 1. The return value is the number of rows changed.
    EXPECT_EQ(setTradeAccountLoginFlag(pdb, "A4", 7), 1);
    EXPECT_EQ(pdb.db.execScalar("SELECT is_login FROM user_trade_account WHERE id = 'A4'"), 1);
    EXPECT_EQ(setTradeAccountLoginFlag(pdb, "A4", 0), 1);
    EXPECT_EQ(pdb.db.execScalar("SELECT is_login FROM user_trade_account WHERE id = 'A4'"), 0);
}

TEST_F(TradeAccountDataTest, PositionImportFlagIsOncePerAccount) {
    // An account without a row reads as 0, the same as a flag that is not set.
    EXPECT_EQ(getPositionImportFlag(pdb, "A1"), 0);
    setPositionImportFlag(pdb, "A1", 1);
    setPositionImportFlag(pdb, "A1", 1);
    EXPECT_EQ(getPositionImportFlag(pdb, "A1"), 1);
    EXPECT_EQ(getPositionImportFlag(pdb, "A2"), 0);
    // Setting the flag twice must leave one row, not add a second.
    EXPECT_EQ(pdb.db.execScalar("SELECT count(*) FROM user_ctp_account_ctp_position_import"), 1);
    EXPECT_GT(pdb.db.execScalar("SELECT created_date FROM user_ctp_account_ctp_position_import"), 0);
}

TEST_F(TradeAccountDataTest, UnderlyingsKeepRealNumbersAndSixCharacterCodes) {
    // The seven-character code is inserted before 510300 on purpose: the result must follow code
    // order, not insertion order. As text, "510300" sorts before "5103001", its own extension.
    pdb.db.execDML(
        "INSERT INTO stock_option_underlying VALUES ('510050', '50ETF', 'SSE', '上交所', 10000, 0.001, 0);"
        "INSERT INTO stock_option_underlying VALUES ('5103001', '300ETF-long', 'SSE', '上交所', 2.5, 0.0001, 0);"
        "INSERT INTO stock_option_underlying VALUES ('510300', '300ETF', 'SSE', '上交所', 10000, 0.001, 0);");
    StockOptionUnderlyingMap map = loadStockOptionUnderlyings(pdb);
    ASSERT_EQ(map.size(), 2u);
    // Checked before indexing, since operator[] on a missing key would add an empty entry that the
    // next line dereferences.
    ASSERT_TRUE(map.count("510050"));
    EXPECT_DOUBLE_EQ(map["510050"]->tick, 0.001);
    EXPECT_DOUBLE_EQ(map["510050"]->multiplier, 10000);
    EXPECT_STREQ(map["510050"]->exchange, "SSE");
    EXPECT_STREQ(map["510050"]->name, "50ETF");
    EXPECT_STREQ(map["510050"]->code_copy, "510050");
    // "5103001" is cut to "510300" and, coming later in code order, replaces the plain row.
    ASSERT_TRUE(map.count("510300"));
    // 2.5 comes from the longer code's row; the plain row has 10000. An integer read would also
    // lose the fraction.
    EXPECT_DOUBLE_EQ(map["510300"]->multiplier, 2.5);
    EXPECT_STREQ(map["510300"]->code, "510300");
}

TEST_F(TradeAccountDataTest, AMissingColumnRaisesTheFieldNameError) {
    pdb.close();
    try {
        loadTradeAccount(pdb, "A1");
        // Reached only if nothing was thrown; without it the test would pass silently.
        FAIL();
    } catch (const CppSQLite3Exception& error) {
        // A closed database and a missing column share code 1000, so the message text is what
        // tells them apart.
        EXPECT_STREQ(error.errorMessage(), "CPPSQLITE_ERROR[1000]: Database not open");
    }
    // A plain database with a two-column table, because the program's own schema has all the
    // columns. The query declared after it is destroyed first, so its statement is finalised
    // before this connection closes.
    CppSQLite3DB plain;
    plain.open(folder.path("plain.db").c_str());
    plain.execDML("CREATE TABLE user_trade_account (id varchar(32), user_id varchar(32));"
                  "INSERT INTO user_trade_account VALUES ('A1', 'u1');");
    CppSQLite3Query row = plain.execQuery("SELECT * FROM user_trade_account");
    try {
        // The row builder looks columns up by name, so the first one the table lacks raises the
        // error.
        buildTradeAccountFromRow(row);
        FAIL();
    } catch (const CppSQLite3Exception& error) {
        EXPECT_STREQ(error.errorMessage(), "CPPSQLITE_ERROR[1000]: Invalid field name requested");
    }
}
