#include "db/trade_account_data.h"

#include "shared/records/ctp_account.h"
#include "shared/records/wire_records.h"
#include "broker/trader_session.h"
#include "db/cached_statement.h"
#include "db/data_access_util.h"

#include <mutex>

namespace {

// Reads the current row of a cached statement through the cursor's by-name getters.
CppSQLite3Query rowOf(ProgramDatabase& pdb, const CachedStatement& st) {
    return CppSQLite3Query(pdb.db.handle(), st.get(), false, false);
}

template <std::size_t N>
std::string utf8Of(const char (&gbkField)[N]) {
    return dbutil::toUtf8(dbutil::field(gbkField));
}

template <std::size_t N>
std::string textOf(const char (&field)[N]) {
    return dbutil::field(field);
}

}  // namespace

std::unique_ptr<CTPAccount> buildTradeAccountFromRow(const CppSQLite3Query& row) {
    auto account = std::make_unique<CTPAccount>();
    CTPAccount& a = *account;
    copyFixedText(a.id, row.getStringField("id"));
    copyFixedText(a.user_id, row.getStringField("user_id"));
    a.exchange_type = row.getIntField("exchange_type");
    dbutil::copyGbk(a.account_name, dbutil::fromUtf8(row.getStringField("account_name")).c_str());
    dbutil::copyGbk(a.broker_name, dbutil::fromUtf8(row.getStringField("broker_name")).c_str());
    copyFixedText(a.broker_id, row.getStringField("broker_id"));
    copyFixedText(a.app_id, row.getStringField("app_id"));
    copyFixedText(a.auth_code, row.getStringField("auth_code"));
    copyFixedText(a.user_product_info, row.getStringField("user_product_info"));
    copyFixedText(a.trade_interface, row.getStringField("trade_interface"));
    copyFixedText(a.trade_address, row.getStringField("trade_address"));
    copyFixedText(a.md_interface, row.getStringField("md_interface"));
    copyFixedText(a.md_address, row.getStringField("md_address"));
    copyFixedText(a.investor_id, row.getStringField("investor_id"));
    copyFixedText(a.password, row.getStringField("password"));
    copyFixedText(a.credential_extra, row.getStringField("credential_extra"));
    a.is_login = row.getIntField("is_login");
    copyFixedText(a.host_node, row.getStringField("host_node"));
    setAccountInterfacePaths(a);
    a.aux_text[sizeof a.aux_text - 1] = '\0';
    return account;
}

std::unique_ptr<CTPAccount> loadTradeAccount(ProgramDatabase& pdb, const char* accountId) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st = CachedStatement::prepareOrThrow(pdb, "SELECT * FROM user_trade_account WHERE id = ?");
    st.bind(1, accountId);
    if (!st.stepRowOrThrow()) return nullptr;
    return buildTradeAccountFromRow(rowOf(pdb, st));
}

std::vector<std::unique_ptr<CTPAccount>> loadTradeAccounts(ProgramDatabase& pdb, const char* userId) {
    std::vector<std::unique_ptr<CTPAccount>> accounts;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st = CachedStatement::prepareOrThrow(
        pdb, "SELECT * FROM user_trade_account WHERE user_id = ? ORDER BY exchange_type, broker_name, investor_id");
    st.bind(1, userId);
    while (st.stepRowOrThrow()) accounts.push_back(buildTradeAccountFromRow(rowOf(pdb, st)));
    return accounts;
}

void saveTradeAccount(ProgramDatabase& pdb, const CTPAccount& a) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    // One transaction: an insert that fails leaves the row that was there.
    pdb.db.execDML("begin;");
    try {
        {
            CachedStatement remove = CachedStatement::prepareOrThrow(pdb, "DELETE FROM user_trade_account WHERE id = ?");
            remove.bind(1, textOf(a.id));
            remove.execOrThrow();
        }
        CachedStatement insert = CachedStatement::prepareOrThrow(
            pdb,
            "INSERT INTO user_trade_account (id, user_id, exchange_type, account_name, broker_name, broker_id, "
            "app_id, auth_code, user_product_info, trade_interface, trade_address, md_interface, md_address, "
            "investor_id, password, credential_extra, is_login, host_node) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, textOf(a.id))
            .bind(2, textOf(a.user_id))
            .bind(3, a.exchange_type)
            .bind(4, utf8Of(a.account_name))
            .bind(5, utf8Of(a.broker_name))
            .bind(6, textOf(a.broker_id))
            .bind(7, textOf(a.app_id))
            .bind(8, textOf(a.auth_code))
            .bind(9, textOf(a.user_product_info))
            .bind(10, textOf(a.trade_interface))
            .bind(11, textOf(a.trade_address))
            .bind(12, textOf(a.md_interface))
            .bind(13, textOf(a.md_address))
            .bind(14, textOf(a.investor_id))
            .bind(15, textOf(a.password))
            .bind(16, textOf(a.credential_extra))
            .bind(17, a.is_login)
            .bind(18, textOf(a.host_node));
        insert.execOrThrow();
        pdb.db.execDML("commit;");
    } catch (...) {
        try {
            pdb.db.execDML("rollback;");
        } catch (...) {
        }
        throw;
    }
}

int setTradeAccountLoginFlag(ProgramDatabase& pdb, const char* accountId, int flag) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st = CachedStatement::prepareOrThrow(pdb, "UPDATE user_trade_account SET is_login = ? WHERE id = ?");
    st.bind(1, flag != 0 ? 1 : 0).bind(2, accountId);
    return st.execOrThrow();
}

int deleteTradeAccountByInvestor(ProgramDatabase& pdb, const CTPAccount& a) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st = CachedStatement::prepareOrThrow(
        pdb, "DELETE FROM user_trade_account WHERE user_id = ? AND exchange_type = ? AND investor_id = ?");
    st.bind(1, textOf(a.user_id)).bind(2, a.exchange_type).bind(3, textOf(a.investor_id));
    return st.execOrThrow();
}

int getPositionImportFlag(ProgramDatabase& pdb, const char* accountId) {
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st = CachedStatement::prepareOrThrow(
        pdb, "SELECT flag FROM user_ctp_account_ctp_position_import WHERE account_id = ?");
    st.bind(1, accountId);
    return st.stepRowOrThrow() ? st.int32(0) : 0;
}

void setPositionImportFlag(ProgramDatabase& pdb, const char* accountId, int flag) {
    const std::int64_t now = dbutil::nowSeconds32();
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st = CachedStatement::prepareOrThrow(
        pdb, "INSERT OR REPLACE INTO user_ctp_account_ctp_position_import (account_id, flag, created_date) VALUES (?, ?, ?)");
    st.bind(1, accountId).bind(2, flag).bind(3, now);
    st.execOrThrow();
}

StockOptionUnderlyingMap loadStockOptionUnderlyings(ProgramDatabase& pdb) {
    StockOptionUnderlyingMap underlyings;
    std::lock_guard<DataAccessLock> lock(pdb.dataAccessLock);
    CachedStatement st =
        CachedStatement::prepareOrThrow(pdb, "SELECT * FROM stock_option_underlying ORDER BY underlying");
    while (st.stepRowOrThrow()) {
        CppSQLite3Query row = rowOf(pdb, st);
        auto record = std::make_unique<StockOptionUnderlying>();
        dbutil::copyText(record->code, row.getStringField("underlying"));
        dbutil::copyText(record->exchange, row.getStringField("exchange"));
        dbutil::copyText(record->code_copy, record->code);
        dbutil::copyUtf8(record->name, row.getStringField("underlying_name"));
        // Real numbers (a tick of 0.001, a multiplier of 2.5) are read as reals.
        record->multiplier = row.getFloatField("multiplier");
        record->tick = row.getFloatField("mintick");
        std::string key = record->code;
        underlyings[key] = std::move(record);
    }
    return underlyings;
}
