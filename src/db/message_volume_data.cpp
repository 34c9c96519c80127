/*
 * Reads and writes per-contract message counters and message limits, one prepared statement per
 * call under the data-access lock. The two loads catch their exceptions, log them and return -1,
 * whereas the writes, the delete and the purge let them pass to the caller. Null text arguments
 * are bound as empty strings, so they match or create rows with an empty key instead of failing.
 */
#include "db/message_volume_data.h"

#include "db/cached_statement.h"
#include "db/data_access_util.h"
#include "db/db_error_report.h"
#include "db/program_database.h"

#include <sqlite3.h>

#include <exception>
#include <mutex>

namespace {

// Gives the log a visible placeholder when the account is null or empty.
const char* accountField(const char* accountId) { return (accountId && *accountId) ? accountId : "-"; }

}  // namespace

int loadMessageVolume(ProgramDatabase& pdb, const char* tradeDate, const char* accountId,
                      std::vector<MessageVolumeRecord>& out) {
    try {
        // The statement is declared after the lock and therefore destroyed before it, so it is
        // never released without the lock. The other functions here keep the same order.
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        auto st = CachedStatement::prepareOrThrow(
            pdb, "SELECT order_count, cancel_open_count, cancel_close_count, cancel_fak_count, filled_order_count, "
                 "query_count, contract FROM ctp_message_volume WHERE trade_date = ? AND account_id = ?");
        st.bind(1, tradeDate ? tradeDate : "").bind(2, accountId ? accountId : "");
        while (st.stepRowOrThrow()) {
            MessageVolumeRecord r;
            // Columns are read by position, so these indexes must follow the SELECT list, where
            // contract comes last. The limit fields are not in the table and keep their default 0.
            r.order_count = st.int32(0);
            r.cancel_open_count = st.int32(1);
            r.cancel_close_count = st.int32(2);
            r.cancel_fak_count = st.int32(3);
            r.filled_order_count = st.int32(4);
            r.query_count = st.int32(5);
            dbutil::copyText(r.contract, st.text(6));
            out.push_back(r);
        }
        // Counts what the caller had in the vector too: 3 records before and 2 rows read return 5.
        return static_cast<int>(out.size());
    } catch (const CppSQLite3Exception& e) {
        // Leaving the try block has already released the data-access lock, so the report is made
        // without it.
        reportDbError("loadMessageVolume", e, accountField(accountId));
    } catch (...) {
        reportDbUnknownError("loadMessageVolume", accountField(accountId));
    }
    return -1;
}

int loadContractLimitSettings(ProgramDatabase& pdb, const char* accountId, std::vector<ContractLimitSetting>& out) {
    try {
        std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
        auto st = CachedStatement::prepareOrThrow(
            pdb, "SELECT contract, order_limit, cancel_limit, filled_limit, cancel_fak_limit, info_limit FROM "
                 "ctp_contract_limit_setting WHERE account_id = ?");
        st.bind(1, accountId ? accountId : "");
        while (st.stepRowOrThrow()) {
            // The braces zero the whole record. The struct has no default values, and without them
            // the bytes behind a short contract text could be indeterminate.
            ContractLimitSetting s{};
            dbutil::copyText(s.contract, st.text(0));
            s.order_limit = st.int32(1);
            s.cancel_limit = st.int32(2);
            s.filled_limit = st.int32(3);
            s.cancel_fak_limit = st.int32(4);
            s.info_limit = st.int32(5);
            out.push_back(s);
        }
        return static_cast<int>(out.size());
    } catch (const CppSQLite3Exception& e) {
        reportDbError("loadContractLimitSettings", e, accountField(accountId));
    } catch (...) {
        reportDbUnknownError("loadContractLimitSettings", accountField(accountId));
    }
    return -1;
}

// An existing row with the same unique key is replaced as a whole, so the caller must fill in all
// five limits, not just the changed one.
int writeContractLimitSetting(ProgramDatabase& pdb, const char* accountId, const ContractLimitSetting& s) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "INSERT OR REPLACE INTO ctp_contract_limit_setting (account_id, contract, order_limit, cancel_limit, "
             "filled_limit, cancel_fak_limit, info_limit, last_updated_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    st.bind(1, accountId ? accountId : "").bind(2, dbutil::field(s.contract)).bind(3, s.order_limit);
    st.bind(4, s.cancel_limit).bind(5, s.filled_limit).bind(6, s.cancel_fak_limit).bind(7, s.info_limit);
    st.bind(8, dbutil::nowSeconds32());
    return st.execOrThrow();
}

// Both keys must match exactly; when no row does, the result is 0 and not an error.
int deleteContractLimitSettingRow(ProgramDatabase& pdb, const char* accountId, const char* contract) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "DELETE FROM ctp_contract_limit_setting WHERE account_id = ? AND contract = ?");
    st.bind(1, accountId ? accountId : "").bind(2, contract ? contract : "");
    return st.execOrThrow();
}

// Stores absolute counts, not increments: the caller passes the day's totals so far. The record's
// limit fields are not written.
int writeMessageVolume(ProgramDatabase& pdb, const char* tradeDate, const char* accountId,
                       const MessageVolumeRecord& r) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    auto st = CachedStatement::prepareOrThrow(
        pdb, "INSERT OR REPLACE INTO ctp_message_volume (trade_date, account_id, contract, order_count, "
             "cancel_open_count, cancel_close_count, cancel_fak_count, filled_order_count, query_count, "
             "last_updated_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.bind(1, tradeDate ? tradeDate : "").bind(2, accountId ? accountId : "").bind(3, dbutil::field(r.contract));
    st.bind(4, r.order_count).bind(5, r.cancel_open_count).bind(6, r.cancel_close_count);
    st.bind(7, r.cancel_fak_count).bind(8, r.filled_order_count).bind(9, r.query_count);
    st.bind(10, dbutil::nowSeconds32());
    return st.execOrThrow();
}

int purgeMessageVolumeHistory(ProgramDatabase& pdb) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    // The comparison is on text and orders as dates because both sides are year, month, day with
    // fixed width. SQLite's 'now' is UTC: on 2024-03-31 the bound is 20240131, so 20240130 goes
    // and 20240131 stays.
    return pdb.db.execDML("delete from ctp_message_volume where trade_date < strftime('%Y%m%d','now','-60 day');");
}
