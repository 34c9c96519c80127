// Opening of the program database: enciphered creation of the whole schema, a second start that
// changes nothing, a wrong or missing passphrase, and the migration of an earlier version.
#include "db/database_open.h"
#include "db/database_passphrase.h"
#include "db/program_database.h"
#include "db/program_schema.h"

#include "platform/os/code_page.h"
#include "platform/os/debug_output.h"
#include "test_folder.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Column counts of every table as the stored format fixes them.
const std::map<std::string, int> kExpectedColumns = {
    {"user_ctp_account_ctp_position_import", 3}, {"user_trade_account", 19},
    {"account_group", 3},                        {"account_group_member", 4},
    {"user_ctp_account_option", 5},              {"global_option", 3},
    {"future_strategy", 61},                     {"future_strategy_batch_order", 35},
    {"future_strategy_ctp_order", 57},           {"future_strategy_ctp_trade", 33},
    {"future_strategy_leg", 37},                 {"future_strategy_leg_order", 32},
    {"future_strategy_trigerline", 35},          {"future_contract_margin_rate", 10},
    {"future_contract_commission", 11},          {"future_multileg_contract", 14},
    {"user_ctp_cancel_count", 4},                {"ctp_message_volume", 10},
    {"ctp_contract_limit_setting", 8},           {"user_favorite_contract", 11},
    {"fnd_user", 4},                             {"fnd_indicator", 7},
    {"future_autotrade", 53},                    {"future_autotrade_indicator", 11},
    {"stock_option_investor_comb_position", 23}, {"stock_option_month", 6},
    {"stock_option_strategy_comb", 15},          {"stock_option_strategy_ctp_comb_action", 18},
    {"account_settlement_raw", 5},               {"account_daily_equity", 19},
    {"stock_option_underlying", 7},              {"future_autotrade_kama", 11},
    {"future_autotrade_spread", 24},             {"future_autotrade_phismooth", 8},
    {"ctp_ids", 4},                              {"future_ids", 4},
};

// Compared below as a whole set, so an index that is missing, extra or renamed fails the test. A
// new index in the schema has to be added here too.
const char* const kExpectedIndexes[] = {
    "idx_account_group_member_1",        "idx_user_ctp_account_option_1",     "idx_global_option_1",
    "idx_future_strategy_1",             "idx_future_strategy_2",             "idx_future_strategy_3",
    "idx_future_strategy_4",             "idx_future_strategy_batch_order_1", "idx_future_strategy_batch_order_2",
    "idx_future_strategy_batch_order_3", "idx_future_strategy_batch_order_4", "idx_future_strategy_ctp_order_1",
    "idx_future_strategy_ctp_trade_1",   "idx_future_strategy_leg_1",         "idx_future_strategy_trigerline_1",
    "idx_future_strategy_trigerline_2",  "idx_future_autotrade_2",            "idx_stock_option_strategy_comb_1",
    "idx_stock_option_strategy_ctp_comb_action_1", "idx_account_daily_equity_1",
};

// Returns the column names in declared order, which lets callers check the last one with back().
// Field 1 of a table_info row is the name. A table that does not exist gives no rows and so an
// empty list. The table name is joined into the text, so pass fixed names.
std::vector<std::string> columnsOf(CppSQLite3DB& db, const std::string& table) {
    std::vector<std::string> names;
    CppSQLite3Query q = db.execQuery(("PRAGMA table_info(" + table + ");").c_str());
    for (; !q.eof(); q.nextRow()) names.emplace_back(q.getStringField(1));
    return names;
}

// type|name|sql of every schema object, in name order.
std::string schemaDump(CppSQLite3DB& db) {
    // Two dumps are equal when every table and index has the same name and definition. Indexes
    // that SQLite makes by itself have a NULL sql, which reads as an empty text.
    std::string dump;
    CppSQLite3Query q = db.execQuery("SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
    for (; !q.eof(); q.nextRow())
        dump += std::string(q.getStringField(0)) + "|" + q.getStringField(1) + "|" + q.getStringField(2) + "\n";
    return dump;
}

// Reads the raw bytes, past SQLite, so that enciphered content and unchanged files can be checked.
// A file that cannot be opened gives an empty string.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DatabaseOpenTest : public testing::Test {
protected:
    // A passphrase left in the environment would win over the key file and change what these tests
    // see, so each starts without one.
    void SetUp() override { unsetenv(kDatabasePassphraseEnv); }

    // Where the key is expected that openBackendDatabase generates when it is given no passphrase.
    std::string keyFile() const { return (folder.root() / "conf" / "db.key").string(); }

    DbTestFolder folder;
};

}  // namespace

TEST_F(DatabaseOpenTest, FirstStartCreatesTheEncipheredSchemaAndItsKeyFile) {
    {
        // The block ends the connection before the file is read as raw bytes below.
        ProgramDatabase pdb;
        // Neither an argument, a variable nor a key file supplies a passphrase here, so a new key
        // is generated and stored.
        openBackendDatabase(pdb, folder.databasePath());

        std::set<std::string> tables;
        CppSQLite3Query q = pdb.db.execQuery("SELECT name FROM sqlite_master WHERE type = 'table'");
        for (; !q.eof(); q.nextRow()) tables.insert(q.getStringField(0));
        // Ends the read on sqlite_master before the next statements run.
        q.finalize();
        // The total is held against the program's own count; the loop then checks each listed
        // table twice, in the file and in the program's schema description, so the two cannot
        // drift apart unnoticed.
        EXPECT_EQ(tables.size(), kProgramTableCount);
        for (const auto& [name, count] : kExpectedColumns) {
            EXPECT_TRUE(tables.count(name)) << name;
            EXPECT_EQ(static_cast<int>(columnsOf(pdb.db, name).size()), count) << name;
            // ASSERT rather than EXPECT, because the next line dereferences the result.
            ASSERT_NE(findProgramTable(name), nullptr) << name;
            EXPECT_EQ(findProgramTable(name)->columnCount, count) << name;
        }
        std::set<std::string> indexes;
        // The indexes SQLite creates by itself for UNIQUE and PRIMARY KEY have no sql text. The
        // condition leaves them out, so the set holds just those declared by name.
        CppSQLite3Query iq = pdb.db.execQuery("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
        for (; !iq.eof(); iq.nextRow()) indexes.insert(iq.getStringField(0));
        iq.finalize();
        EXPECT_EQ(indexes, std::set<std::string>(std::begin(kExpectedIndexes), std::end(kExpectedIndexes)));

        // Declared types and defaults are part of the format.
        std::string sql = pdb.db.execQuery("SELECT sql FROM sqlite_master WHERE name = 'future_strategy'").getStringField(0);
        // The default is quoted in the declaration, so the text is compared as stored, quotes
        // included.
        EXPECT_NE(sql.find("multileg_contract_class int not null default '-1'"), std::string::npos);
        EXPECT_STREQ(pdb.db.execQuery("PRAGMA journal_mode;").getStringField(0), "wal");
        // Creating global_option for the first time leaves one notice even in a new database,
        // where there are no account options to move.
        ASSERT_EQ(pdb.startupNotices.size(), 1u);
        EXPECT_EQ(pdb.startupNotices[0].rfind("[NodeOption][迁移] global_option 首次建表完成", 0), 0u);
        EXPECT_NE(pdb.startupNotices[0].find("\"取值不一致\""), std::string::npos);
    }
    // A plain database file begins with a 16-byte header, the text SQLite format 3 and a zero
    // byte. Comparing the 15 visible characters shows that even the first page is enciphered.
    const std::string header = fileBytes(folder.databasePath()).substr(0, 16);
    EXPECT_NE(header.substr(0, 15), "SQLite format 3");

    ASSERT_TRUE(fs::exists(keyFile()));
    // Read and write for the owner alone, 0600. The mask drops bits outside the ordinary
    // permissions before the comparison.
    EXPECT_EQ(fs::status(keyFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::string key = fileBytes(keyFile());
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    // Line ends were stripped above, so the key proper is 8 characters long whether or not the
    // file ends in a newline.
    ASSERT_EQ(key.size(), 8u);
    // isalnum is undefined for a negative char, hence the cast.
    for (char c : key) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << key;
}

TEST_F(DatabaseOpenTest, SecondStartChangesNothing) {
    std::string before;
    {
        // The first connection has to be gone before the second start, as it would be between two
        // runs of the program.
        ProgramDatabase pdb;
        openBackendDatabase(pdb, folder.databasePath());
        before = schemaDump(pdb.db);
    }
    const std::string key = fileBytes(keyFile());
    ProgramDatabase pdb;
    openBackendDatabase(pdb, folder.databasePath());
    EXPECT_EQ(schemaDump(pdb.db), before);
    // The notice belongs to the creation of global_option; the table now exists, so the second
    // start has nothing to report.
    EXPECT_TRUE(pdb.startupNotices.empty());
    EXPECT_EQ(fileBytes(keyFile()), key);
}

TEST_F(DatabaseOpenTest, PassphraseFromTheEnvironmentWinsOverTheKeyFile) {
    // The last argument makes setenv replace an existing value. With a passphrase from the
    // environment no key is generated, so the key file must not appear.
    setenv(kDatabasePassphraseEnv, "Env0Key9", 1);
    {
        ProgramDatabase pdb;
        openBackendDatabase(pdb, folder.databasePath());
    }
    EXPECT_FALSE(fs::exists(keyFile()));
    ProgramDatabase pdb;
    // The file was enciphered with the variable's value; the same text given as an argument opens
    // it.
    EXPECT_NO_THROW(openBackendDatabase(pdb, folder.databasePath(), "Env0Key9"));
    // Tests of other fixtures in this process do not clear the variable, so it must not outlive
    // this one.
    unsetenv(kDatabasePassphraseEnv);
}

TEST_F(DatabaseOpenTest, AWrongPassphraseIsRefusedAndTheFileIsLeftAlone) {
    {
        ProgramDatabase pdb;
        openBackendDatabase(pdb, folder.databasePath(), "Right123");
    }
    // Taken after the first connection has closed, so the later comparison covers the file at
    // rest.
    const std::string bytes = fileBytes(folder.databasePath());
    ProgramDatabase pdb;
    try {
        openBackendDatabase(pdb, folder.databasePath(), "Wrong123");
        FAIL() << "opened with a wrong passphrase";
    } catch (const CppSQLite3Exception& error) {
        // With the wrong key the first page does not decipher to a valid header, and SQLite
        // reports that as not a database. Code 26 has no name in the exception's table, hence
        // UNKNOWN_ERROR in the text.
        EXPECT_EQ(error.errorCode(), SQLITE_NOTADB);
        EXPECT_STREQ(error.errorMessage(), "UNKNOWN_ERROR[26]: file is not a database");
    }
    // Closed before the comparison, so that a write made while closing would show as well.
    pdb.close();
    EXPECT_EQ(fileBytes(folder.databasePath()), bytes);
}

TEST_F(DatabaseOpenTest, AnExistingDatabaseWithoutItsKeyFileGetsNoNewKey) {
    {
        ProgramDatabase pdb;
        openBackendDatabase(pdb, folder.databasePath(), "Right123");
    }
    ProgramDatabase pdb;
    try {
        // A new key could not open the existing file, and storing one would hide that the right
        // key is lost. So the start fails and the message names the file that is needed.
        openBackendDatabase(pdb, folder.databasePath());
        FAIL() << "opened without a key";
    } catch (const CppSQLite3Exception& error) {
        EXPECT_EQ(error.errorCode(), CPPSQLITE_ERROR);
        EXPECT_NE(std::string(error.errorMessage()).find("db.key"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(keyFile()));
}

TEST_F(DatabaseOpenTest, AnEmptyKeyFileIsAnErrorAndStaysAsItIs) {
    fs::create_directories(folder.root() / "conf");
    // The stream does not create directories, so conf is made first. The temporary is destroyed at
    // the end of this statement, which puts the bytes on disk before the open. Blanks and a line
    // end count as no key.
    std::ofstream(keyFile()) << "  \n";
    ProgramDatabase pdb;
    EXPECT_THROW(openBackendDatabase(pdb, folder.databasePath()), CppSQLite3Exception);
    EXPECT_EQ(fileBytes(keyFile()), "  \n");
    // The refusal comes before the database is created; otherwise a file without a usable key
    // would be left behind.
    EXPECT_FALSE(fs::exists(folder.databasePath()));
}

namespace {

// A table as an earlier version declared it: the definition cut before a column it lacked.
void createOldTable(CppSQLite3DB& db, const char* name, const char* firstMissingColumn) {
    // Starts from the current definition, so the old tables follow the schema and just the cut is
    // stated here. A null column name keeps the table whole.
    std::string columns = findProgramTable(name)->columns;
    // Everything from the named column on is dropped, not that column alone. For host_node the
    // text is cut at the comma before it, so no separator is left at the end. The column must
    // exist and must not be the first: if find fails, resize throws.
    if (firstMissingColumn) columns.resize(columns.find(std::string(", ") + firstMissingColumn));
    db.execDML(("CREATE TABLE " + std::string(name) + " (" + columns + ");").c_str());
}

}  // namespace

TEST_F(DatabaseOpenTest, AnEarlierVersionIsMigrated) {
    {
        ProgramDatabase old;
        old.db.open(folder.databasePath().c_str());
        // The key has to be set before the first statement touches the file, or the pages would be
        // written in plain form. 8 is the length of the key in bytes.
        sqlite3_key_v2(old.db.handle(), "main", "Old12345", 8);
        CppSQLite3DB& db = old.db;
        // Each call names the earliest column the old table lacked, so the migration has to add
        // that one and all that follow it.
        createOldTable(db, "user_trade_account", "host_node");
        createOldTable(db, "future_strategy", "follow_group_id");
        createOldTable(db, "future_strategy_leg_order", "order_ref");
        createOldTable(db, "future_strategy_trigerline", "on_time_target");
        createOldTable(db, "fnd_indicator", "param_content");
        createOldTable(db, "future_autotrade", "is_enabled");
        createOldTable(db, "future_autotrade_indicator", "indicator_param_content");
        createOldTable(db, "future_autotrade_spread", "stats_content");
        createOldTable(db, "user_ctp_account_option", nullptr);
        // This index allows one row per user, account and key. It makes the renamed row of A2
        // collide with the one already stored under the current key.
        db.execDML("CREATE UNIQUE INDEX idx_user_ctp_account_option_1 ON user_ctp_account_option "
                   "(user_id, account_id, option_key);");
        // Tables that the current schema no longer has; their content does not matter, so one
        // column is enough.
        for (const char* gone : {"user_ctp_connection", "user_ctp_account", "future_contract", "future_maxid",
                                 "future_autotrade_fenxin_list", "future_investor_position"})
            db.execDML(("CREATE TABLE " + std::string(gone) + " (x int);").c_str());
        db.execDML("INSERT INTO future_strategy (id, user_id, account_id) VALUES (7, 'u', 'A1');");
        // Each pair of rows sets up a case. Under the short loss key A1 has 500 alone, while A2
        // has 600 beside a 1 under the current key. The retry count differs between the accounts,
        // 3 and 7; the minutes before close agree on 5.
        db.execDML(
            "INSERT INTO user_ctp_account_option VALUES "
            "('u', 'A1', 'm_n_max_loss_per_day_to_open_pos', '500', 0),"
            "('u', 'A2', 'm_n_max_loss_per_day_to_open_pos', '600', 0),"
            "('u', 'A2', 'm_n_max_loss_per_day_to_open_position', '1', 0),"
            "('u', 'A1', 'm_ctp_order_resend_retry_count', '3', 0),"
            "('u', 'A2', 'm_ctp_order_resend_retry_count', '7', 0),"
            "('u', 'A1', 'm_forbid_open_minutes_before_close', '5', 0),"
            "('u', 'A2', 'm_forbid_open_minutes_before_close', '5', 0);");
    }

    ProgramDatabase pdb;
    openBackendDatabase(pdb, folder.databasePath(), "Old12345");
    CppSQLite3DB& db = pdb.db;

    // ALTER TABLE adds columns at the end, so the last name tells that the migration got as far as
    // the end of the current definition.
    EXPECT_EQ(columnsOf(db, "user_trade_account").back(), "host_node");
    std::vector<std::string> strategy = columnsOf(db, "future_strategy");
    ASSERT_EQ(strategy.size(), 61u);
    // The order counts as well as the number: the three columns must be added in the order in
    // which a new database declares them.
    EXPECT_EQ(std::vector<std::string>(strategy.end() - 3, strategy.end()),
              (std::vector<std::string>{"follow_group_id", "follow_source_strategy_id", "follow_ratio"}));
    EXPECT_EQ(db.execScalar("SELECT follow_group_id + follow_source_strategy_id + follow_ratio FROM future_strategy"),
              0);
    EXPECT_EQ(columnsOf(db, "future_strategy_leg_order").size(), 32u);
    EXPECT_EQ(columnsOf(db, "future_strategy_trigerline").back(), "on_time_target");
    EXPECT_EQ(columnsOf(db, "fnd_indicator").back(), "param_content");
    // The cut removed more than one column here, so the full count of 53 and the last name are
    // both checked.
    EXPECT_EQ(columnsOf(db, "future_autotrade").size(), 53u);
    EXPECT_EQ(columnsOf(db, "future_autotrade").back(), "close_forbid_ahead_minute");
    EXPECT_EQ(columnsOf(db, "future_autotrade_indicator").back(), "indicator_param_content");
    EXPECT_EQ(columnsOf(db, "future_autotrade_spread").back(), "stats_content");

    for (const char* gone : {"user_ctp_connection", "user_ctp_account", "future_contract", "future_maxid",
                             "future_autotrade_fenxin_list", "future_investor_position"})
        EXPECT_FALSE(sqliteTablePresent(db, gone)) << gone;

    // Shortened keys moved; the moved row of A2 replaced the one already under the current key.
    EXPECT_EQ(db.execScalar("SELECT count(*) FROM user_ctp_account_option WHERE option_key = "
                            "'m_n_max_loss_per_day_to_open_pos'"),
              0);
    EXPECT_EQ(db.execScalar("SELECT option_value FROM user_ctp_account_option WHERE account_id = 'A1' AND "
                            "option_key = 'm_n_max_loss_per_day_to_open_position'"),
              500);
    // The older key's 600 wins over the 1 that was already there. Keeping the existing row instead
    // would drop the limit stored under the short key.
    EXPECT_EQ(db.execScalar("SELECT option_value FROM user_ctp_account_option WHERE account_id = 'A2' AND "
                            "option_key = 'm_n_max_loss_per_day_to_open_position'"),
              600);

    // Node-wide options moved into global_option with their notices.
    EXPECT_EQ(db.execScalar("SELECT option_value FROM global_option WHERE option_key = 'm_ctp_order_resend_retry_count'"),
              3);
    EXPECT_EQ(db.execScalar("SELECT option_value FROM global_option WHERE option_key = "
                            "'m_forbid_open_minutes_before_close'"),
              5);
    // Two keys became node-wide; the loss limit checked above stays with its accounts and must not
    // be among them.
    EXPECT_EQ(db.execScalar("SELECT count(*) FROM global_option"), 2);
    // One notice for each key moved, then the one for the creation of the table, in that order.
    ASSERT_EQ(pdb.startupNotices.size(), 3u);
    // The accounts disagree, so one value is taken and the notice lists both as 3/7, because the
    // node then behaves differently for the account that lost its value.
    EXPECT_EQ(pdb.startupNotices[0],
              "[NodeOption][迁移告警] 键 m_ctp_order_resend_retry_count 在各账户间**取值不一致**(2 种: 3/7), 已取 3 "
              "作为节点级值 —— 迁移前就是乱的, 这是**真实的行为变化**, 请人工确认");
    // With equal values nothing changes for an account, so the notice carries no alarm.
    EXPECT_EQ(pdb.startupNotices[1], "[NodeOption][迁移] 键 m_forbid_open_minutes_before_close = 5 (各账户一致)");
    EXPECT_EQ(pdb.startupNotices[2].rfind("[NodeOption][迁移] global_option 首次建表完成", 0), 0u);
    // An equal total shows that the old tables are gone, the missing ones were created and no
    // helper table was left behind.
    EXPECT_EQ(db.execScalar("SELECT count(*) FROM sqlite_master WHERE type = 'table'"),
              static_cast<int>(kProgramTableCount));
}

TEST_F(DatabaseOpenTest, ColumnCheckReportsAFailureAndReadsItAsMissing) {
    ProgramDatabase pdb;
    openBackendDatabase(pdb, folder.databasePath(), "Right123");
    EXPECT_TRUE(sqliteColumnExists(pdb.db, "future_strategy", "follow_ratio"));
    // The comparison minds the case, although SQLite itself treats column names without regard to
    // it.
    EXPECT_FALSE(sqliteColumnExists(pdb.db, "future_strategy", "FOLLOW_RATIO"));
    // An unknown table yields no columns, which is an answer and not an error.
    EXPECT_FALSE(sqliteColumnExists(pdb.db, "no_such_table", "id"));

    // Has to exist before the call whose output it is to catch.
    platform::os::DebugCapture capture;
    CppSQLite3DB closed;
    // The failure does not reach the caller: it reads as a missing column, and the trace line
    // checked below is the only sign of it in this test.
    EXPECT_FALSE(sqliteColumnExists(closed, "future_strategy", "id"));
    EXPECT_TRUE(capture.contains(
        platform::os::utf8ToGbk("[DB异常] sqliteColumnExists: CPPSQLITE_ERROR[1000]: Database not open\n")));
}
