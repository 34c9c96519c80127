#include "db/database_open.h"

#include "db/cppsqlite3.h"
#include "db/database_passphrase.h"
#include "db/db_error_report.h"
#include "db/db_text.h"
#include "db/option_data.h"
#include "db/program_database.h"
#include "db/program_schema.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kNoticeBytes = 511;

// In WAL mode, synchronous NORMAL can lose the latest commits on a power failure but does not
// corrupt the file. A negative cache_size counts KiB, so -20000 is about 20 MB, while
// wal_autocheckpoint counts pages and journal_size_limit bytes (16 MiB). Apart from journal_mode
// these settings are not stored in the file, so they are applied on each open.
const char* const kConnectionPragmas[] = {
    "PRAGMA journal_mode=WAL;",         "PRAGMA synchronous = NORMAL;",     "PRAGMA cache_size = -20000;",
    "PRAGMA temp_store = MEMORY;",      "PRAGMA wal_autocheckpoint = 1000;", "PRAGMA journal_size_limit = 16777216;",
};

// Keys that earlier versions stored cut to 32 characters, and their current form.
const char* const kShortenedOptionKeys[][2] = {
    {"m_ctp_batch_order_cancel_timeout", "m_ctp_batch_order_cancel_timeout_millsecond"},
    {"m_ctp_single_order_position_upep", "m_ctp_single_order_position_upepr_limit"},
    {"m_is_singal_strategy_open_fail_r", "m_is_singal_strategy_open_fail_rollback"},
    {"m_n_max_loss_per_day_to_open_pos", "m_n_max_loss_per_day_to_open_position"},
    {"m_single_strategy_hold_position_", "m_single_strategy_hold_position_upper_limit"},
};

// Node-wide options that earlier versions kept per account.
const char* const kNodeWideOptionKeys[] = {
    "m_ctp_single_order_position_upepr_limit", "m_ctp_batch_order_cancel_timeout_millsecond",
    "m_ctp_order_resend_retry_count",          "m_is_singal_strategy_open_fail_rollback",
    "m_forbid_open_minutes_before_close",
};

// A statement of the migration with bound text parameters, run to its end; throws on failure.
class MigrationStatement {
public:
    MigrationStatement(CppSQLite3DB& db, const char* sql) : db_(db), statement_(db.compileStatement(sql)) {}

    MigrationStatement& bind(int position, const char* text) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's buffer may go away
        // before the statement is stepped. Positions count from 1.
        sqlite3_bind_text(statement_.handle(), position, text, -1, SQLITE_TRANSIENT);
        return *this;
    }
    bool nextRow() {
        // Three outcomes are kept apart: a row is ready, the statement has finished, or it failed.
        // Anything but the first two, a busy result after the timeout included, becomes an
        // exception with the connection's error text, so a false return always means a normal end.
        int rc = sqlite3_step(statement_.handle());
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw CppSQLite3Exception(rc, sqlite3_errmsg(db_.handle()));
    }
    void run() {
        while (nextRow()) {
        }
    }
    sqlite3_stmt* handle() const { return statement_.handle(); }

private:
    // Kept for the error text only. It is a reference, so the connection must outlive the
    // statement object.
    CppSQLite3DB& db_;
    CppSQLite3Statement statement_;
};

const TableDefinition& table(const char* name) {
    const TableDefinition* definition = findProgramTable(name);
    // A name missing from the schema throws here instead of giving a null definition, so a
    // misspelt table name in migrate ends the opening with an error.
    if (!definition) throw CppSQLite3Exception(CPPSQLITE_ERROR, "unknown program table");
    return *definition;
}

void createTable(CppSQLite3DB& db, const char* name) { db.execDML(createTableSql(table(name)).c_str()); }

void createIndex(CppSQLite3DB& db, const char* name) {
    const IndexDefinition* index = findProgramIndex(name);
    if (!index) throw CppSQLite3Exception(CPPSQLITE_ERROR, "unknown program index");
    db.execDML(createIndexSql(*index).c_str());
}

void createWhenMissing(CppSQLite3DB& db, const char* name) {
    if (!sqliteTablePresent(db, name)) createTable(db, name);
}

void dropWhenPresent(CppSQLite3DB& db, const char* name) {
    // SQLite cannot bind an identifier as a parameter, so the name is pasted into the SQL. The
    // callers pass literals from this file; text from outside must not be routed through here.
    if (sqliteTablePresent(db, name)) db.execDML((std::string("DROP TABLE ") + name + ";").c_str());
}

void dropIfExists(CppSQLite3DB& db, const char* name) {
    db.execDML((std::string("DROP TABLE IF EXISTS ") + name + ";").c_str());
}

// `declaration` is the column as declared, e.g. "host_node varchar(32) DEFAULT ''".
void addColumnWhenMissing(CppSQLite3DB& db, const char* tableName, const char* column, const char* declaration) {
    // ALTER TABLE ADD COLUMN has no IF NOT EXISTS form in SQLite and fails on a duplicate, hence
    // the lookup. If the lookup itself failed it also answers false; the ALTER is then tried, and
    // throws if the column is there after all.
    if (!sqliteColumnExists(db, tableName, column))
        db.execDML((std::string("ALTER TABLE ") + tableName + " ADD COLUMN " + declaration + ";").c_str());
}

// The node-wide options move into global_option, with a notice per key and a closing notice.
void moveNodeWideOptions(ProgramDatabase& pdb) {
    for (const char* key : kNodeWideOptionKeys) {
        std::vector<std::string> values;
        {
            // The inner block finalises the query before writeGlobalOption runs, so no read is
            // still open on the connection when the value is written. DISTINCT leaves one entry
            // per different value, so a size of 1 means that all stored values agree.
            MigrationStatement query(
                pdb.db, "SELECT DISTINCT option_value FROM user_ctp_account_option WHERE option_key = ?");
            query.bind(1, key);
            while (query.nextRow()) {
                const unsigned char* value = sqlite3_column_text(query.handle(), 0);
                values.emplace_back(value ? reinterpret_cast<const char*>(value) : "");
            }
        }
        // A key that no account has stored is skipped: it gets neither a notice nor a row from
        // here.
        if (values.empty()) continue;
        // The query has no ORDER BY, so with differing values the one SQLite returns first wins,
        // not the commonest or the newest. If accounts hold 3, 5 and 3 and the rows come back as 3
        // then 5, the notice lists "3/5" and 3 becomes the value for the whole node.
        const std::string& chosen = values.front();
        if (values.size() == 1) {
            pdb.startupNotices.push_back(
                formatUtf8Bounded(kNoticeBytes, "[NodeOption][迁移] 键 %s = %s (各账户一致)", key, chosen.c_str()));
        } else {
            std::string joined;
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (i) joined += "/";
                joined += values[i];
            }
            pdb.startupNotices.push_back(formatUtf8Bounded(
                kNoticeBytes,
                "[NodeOption][迁移告警] 键 %s 在各账户间**取值不一致**(%d 种: %s), 已取 %s 作为节点级值 —— "
                "迁移前就是乱的, 这是**真实的行为变化**, 请人工确认",
                key, static_cast<int>(values.size()), joined.c_str(), chosen.c_str()));
        }
        writeGlobalOption(pdb, key, chosen.c_str());
    }
    pdb.startupNotices.push_back(formatUtf8Bounded(
        kNoticeBytes,
        "[NodeOption][迁移] global_option 首次建表完成 —— 本事件**只发生一次**, 若上方有\"取值不一致\"告警, "
        "那几个账户的旧值已被统一, 需人工复核"));
}

// The order of steps matters: a table must exist before its columns are added, its indexes built
// or its rows read. A new step has to work both on an empty database and on one that has been
// through this function many times.
void migrate(ProgramDatabase& pdb) {
    CppSQLite3DB& db = pdb.db;

    createWhenMissing(db, "user_ctp_account_ctp_position_import");
    dropWhenPresent(db, "user_ctp_connection");
    dropWhenPresent(db, "user_ctp_account");
    createWhenMissing(db, "user_trade_account");
    createWhenMissing(db, "account_group");
    // Here the index is created only together with its table, so a database that already has the
    // table does not get the index from this block. Further down, most indexes are requested on
    // every open.
    if (!sqliteTablePresent(db, "account_group_member")) {
        createTable(db, "account_group_member");
        createIndex(db, "idx_account_group_member_1");
    }
    if (sqliteTablePresent(db, "user_trade_account"))
        addColumnWhenMissing(db, "user_trade_account", "host_node", "host_node varchar(32) DEFAULT ''");
    if (!sqliteTablePresent(db, "user_ctp_account_option")) {
        createTable(db, "user_ctp_account_option");
        createIndex(db, "idx_user_ctp_account_option_1");
    }
    // The absence of global_option is the marker that the move has not been made; once the table
    // exists, later opens skip the block. It has to stand after the creation of
    // user_ctp_account_option, because preparing the query on a missing table would fail.
    if (!sqliteTablePresent(db, "global_option")) {
        createTable(db, "global_option");
        createIndex(db, "idx_global_option_1");
        moveNodeWideOptions(pdb);
    }
    for (const auto& keys : kShortenedOptionKeys) {
        // OR REPLACE settles a uniqueness conflict in favour of the renamed row, deleting the row
        // already stored under the long key. On later opens no row matches the short key and the
        // update changes nothing.
        MigrationStatement update(db, "UPDATE OR REPLACE user_ctp_account_option SET option_key = ? WHERE option_key = ?");
        // The parameters run against the order of the pair: position 1 is the new key, keys[1],
        // and position 2 the shortened one, keys[0].
        update.bind(1, keys[1]).bind(2, keys[0]).run();
    }

    createTable(db, "future_strategy");
    if (sqliteTablePresent(db, "future_strategy")) {
        // Columns are added before the indexes below are requested. Keep this order, since CREATE
        // INDEX fails when it names a column the table does not have yet.
        addColumnWhenMissing(db, "future_strategy", "follow_group_id", "follow_group_id INTEGER default 0");
        addColumnWhenMissing(db, "future_strategy", "follow_source_strategy_id",
                             "follow_source_strategy_id INTEGER default 0");
        addColumnWhenMissing(db, "future_strategy", "follow_ratio", "follow_ratio double default 0");
    }
    for (const char* index : {"idx_future_strategy_1", "idx_future_strategy_2", "idx_future_strategy_3",
                              "idx_future_strategy_4"})
        createIndex(db, index);

    createTable(db, "future_strategy_batch_order");
    for (const char* index : {"idx_future_strategy_batch_order_1", "idx_future_strategy_batch_order_2",
                              "idx_future_strategy_batch_order_3", "idx_future_strategy_batch_order_4"})
        createIndex(db, index);
    createTable(db, "future_strategy_ctp_order");
    createIndex(db, "idx_future_strategy_ctp_order_1");
    createTable(db, "future_strategy_ctp_trade");
    createIndex(db, "idx_future_strategy_ctp_trade_1");
    createTable(db, "future_strategy_leg");
    createIndex(db, "idx_future_strategy_leg_1");

    createTable(db, "future_strategy_leg_order");
    addColumnWhenMissing(db, "future_strategy_leg_order", "order_ref", "order_ref varchar(64) default ''");
    addColumnWhenMissing(db, "future_strategy_leg_order", "order_sys_id", "order_sys_id varchar(21) default ''");

    createTable(db, "future_strategy_trigerline");
    addColumnWhenMissing(db, "future_strategy_trigerline", "on_time_target", "on_time_target BIGINT default 0");
    createIndex(db, "idx_future_strategy_trigerline_1");
    createIndex(db, "idx_future_strategy_trigerline_2");

    // These tables are dropped on every open, not just once, so none of these names can be used
    // again for data that should survive a restart.
    for (const char* old : {"future_contract", "future_option", "future_product", "future_exchange",
                            "future_investor_position"})
        dropIfExists(db, old);

    createWhenMissing(db, "future_contract_margin_rate");
    createWhenMissing(db, "future_contract_commission");
    createTable(db, "future_multileg_contract");
    createWhenMissing(db, "user_ctp_cancel_count");
    createTable(db, "ctp_message_volume");
    createTable(db, "ctp_contract_limit_setting");
    createWhenMissing(db, "user_favorite_contract");
    createWhenMissing(db, "fnd_user");
    // A new table takes its columns from the schema definition; only a table found already in the
    // file is checked for param_content.
    if (!sqliteTablePresent(db, "fnd_indicator"))
        createTable(db, "fnd_indicator");
    else
        addColumnWhenMissing(db, "fnd_indicator", "param_content", "param_content VARCHAR(1000)");

    createTable(db, "future_autotrade");
    createIndex(db, "idx_future_autotrade_2");
    if (sqliteTablePresent(db, "future_autotrade")) {
        // The column name doubles as the start of its declaration, for example "is_enabled int
        // DEFAULT 0". The temporary string lives until the call returns, so its c_str() stays
        // valid throughout.
        for (const char* column : {"is_enabled", "is_can_open", "is_archived", "close_forbid_ahead_minute"})
            addColumnWhenMissing(db, "future_autotrade", column, (std::string(column) + " int DEFAULT 0").c_str());
    }
    dropIfExists(db, "future_maxid");
    createTable(db, "future_autotrade_indicator");
    addColumnWhenMissing(db, "future_autotrade_indicator", "indicator_param_content",
                         "indicator_param_content varchar(1000)");
    dropIfExists(db, "future_autotrade_fenxin_list");

    createWhenMissing(db, "stock_option_investor_comb_position");
    createWhenMissing(db, "stock_option_month");
    createTable(db, "stock_option_strategy_comb");
    createIndex(db, "idx_stock_option_strategy_comb_1");
    createTable(db, "stock_option_strategy_ctp_comb_action");
    createIndex(db, "idx_stock_option_strategy_ctp_comb_action_1");
    createTable(db, "account_settlement_raw");
    createTable(db, "account_daily_equity");
    createIndex(db, "idx_account_daily_equity_1");
    createWhenMissing(db, "stock_option_underlying");
    createTable(db, "future_autotrade_kama");
    createTable(db, "future_autotrade_spread");
    addColumnWhenMissing(db, "future_autotrade_spread", "stats_content", "stats_content varchar(512)");
    createTable(db, "future_autotrade_phismooth");
    createWhenMissing(db, "ctp_ids");
    createWhenMissing(db, "future_ids");
}

bool databaseFileHoldsData(const std::string& path) {
    std::error_code ec;
    // The error_code overloads keep a missing file from throwing. On failure file_size returns the
    // largest value of its type, which would pass the test against 0, so the final check of ec is
    // what rejects it. A file of zero bytes counts as holding no data, which lets a key be created
    // for it.
    return std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0 && !ec;
}

}  // namespace

bool sqliteTablePresent(CppSQLite3DB& db, const char* tableName) {
    MigrationStatement count(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
    count.bind(1, tableName);
    // A count query yields one row even when nothing matches, so having no row is an error and not
    // a "no". Views do not count, because the type is compared too.
    if (!count.nextRow()) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid scalar query");
    return sqlite3_column_int(count.handle(), 0) >= 1;
}

bool sqliteColumnExists(CppSQLite3DB& db, const char* tableName, const char* column) {
    try {
        std::string sql = formatUtf8Bounded(255, "PRAGMA table_info(%s);", tableName);
        CppSQLite3Query query = db.execQuery(sql.c_str());
        for (; !query.eof(); query.nextRow()) {
            if (std::strcmp(query.getStringField(1), column) == 0) {
                query.finalize();
                return true;
            }
        }
        return false;
    } catch (const CppSQLite3Exception& error) {
        // Errors are reported and then answered with false, so false can also mean that the lookup
        // failed.
        reportDbError("sqliteColumnExists", error);
    } catch (...) {
        reportDbUnknownError("sqliteColumnExists");
    }
    return false;
}

void openBackendDatabase(ProgramDatabase& pdb, const std::string& path) {
    // A key file is created only with a new database: a missing key for an existing file is an
    // error, never a fresh key that could not read it.
    PassphraseResult key = databasePassphrase(confFolderForDatabase(path), !databaseFileHoldsData(path));
    // This throws before pdb is touched, so a connection that is already open stays as it was when
    // the key cannot be had.
    if (!key.ok) throw CppSQLite3Exception(CPPSQLITE_ERROR, key.error.c_str());
    openBackendDatabase(pdb, path, key.passphrase);
}

void openBackendDatabase(ProgramDatabase& pdb, const std::string& path, const std::string& passphrase) {
    // Set ahead of the opening because open applies the stored timeout to the new connection.
    pdb.db.setBusyTimeout(CppSQLite3DB::kDefaultBusyTimeoutMs);
    // A back end started again in the same process reopens the database: the cached statements of
    // the earlier connection are finalised first, or the connection could not be closed.
    pdb.close();
    pdb.db.open(path.c_str());
    int rc = sqlite3_key_v2(pdb.db.handle(), "main", passphrase.data(), static_cast<int>(passphrase.size()));
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(pdb.db.handle()));
    for (const char* pragma : kConnectionPragmas) {
        try {
            pdb.db.execDML(pragma);
        } catch (const CppSQLite3Exception&) {
            // A pragma that fails leaves the connection at SQLite's default for it.
        }
    }
    migrate(pdb);
    // Comes last, so that the checkpointer gets the path and passphrase only after the key has
    // proved itself and the schema is complete. An exception from migrate skips it.
    pdb.checkpointer.open(path, passphrase);
}
